#pragma once
// The command of an alarm rule: a program and its arguments, with placeholders that take the
// alarm's fields. The line is cut into arguments once, when the rule is read, and the fields
// are put into those arguments afterwards, so whatever an alarm's text holds (quotes, ';',
// "$(...)", line ends) stays inside the one argument it was put into. No shell ever sees it.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "core/result.h"

namespace lw {

enum class Placeholder {
    Code,     // %CODE%: ZVEI code, FMS identifier, POCSAG address
    Name,     // %NAME%: from the alias files
    Text,     // %TEXT%: FMS or POCSAG text
    Time,     // %ZEIT%: "dd.MM.yyyy hh:mm:ss"
    Kind,     // %ART%: zvei, fms, pocsag or probe
    Status,   // %STATUS%: FMS status character
    Channel,  // %KANAL%: the channel digit's value
    OpenFor,  // %OFFENSEIT%: seconds an alarm has been open (escalation); empty elsewhere
};

// A program with its arguments, ready to start.
struct AlarmCommand {
    QString program;
    QStringList arguments;
    QString workingDirectory;  // the folder of alarme.csv
    std::size_t line = 0;      // of the rule in alarme.csv, for messages
    // Told once whether it ran through (status 0) or not (did not start, failed, was ended or
    // dropped); for the report of a probe alarm.
    std::function<void(bool ok)> ended;
};

class CommandTemplate {
  public:
    struct Piece {
        QString literal;
        bool isPlaceholder = false;
        Placeholder placeholder = Placeholder::Code;
    };
    using Token = std::vector<Piece>;

    // `text` as it stands in the befehl column; `folder` is that of alarme.csv: a relative
    // program path with a folder in it ("skripte/alarm.sh") is taken from there, a bare name
    // ("notify-send") is searched as usual. A failure (German, UTF-8) when the command cannot
    // be used.
    static Result<CommandTemplate> parse(const QString& text, const QString& folder);

    // The program and its arguments with the fields of `event` in place of the placeholders.
    // A field is put in as it is and never searched for placeholders itself.
    // `openSeconds`: what %OFFENSEIT% stands for; nothing leaves it empty.
    AlarmCommand expand(const AlarmEvent& event, std::size_t line,
                        std::optional<std::int64_t> openSeconds = std::nullopt) const;

    const QString& program() const { return m_program; }
    const QString& workingDirectory() const { return m_folder; }

  private:
    QString m_program;
    std::vector<Token> m_arguments;
    QString m_folder;
};

// The names of the placeholders as they are written, for messages and the README.
inline constexpr const char* kPlaceholderList =
    "%CODE% %NAME% %TEXT% %ZEIT% %ART% %STATUS% %KANAL% %OFFENSEIT%";

}  // namespace lw
