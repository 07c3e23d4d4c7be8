#pragma once
// One alarm as data, for everything that acts on alarms besides the lines: alerting rules,
// forwarding. Built from the server's message by the same field positions the lines use.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/name_lines.h"
#include "core/clock.h"
#include "names/alias_key.h"

namespace lw {

// Probe: a test alarm raised at the station, not received, that runs the whole alarm chain.
// The values are stored in the history: new kinds go at the end.
enum class AlarmKind { Zvei, Fms, Pocsag, Probe };

// "zvei", "fms", "pocsag", "probe": the kind as commands, topics and the history name it.
const char* alarmKindName(AlarmKind kind);
std::optional<AlarmKind> alarmKindFromName(std::string_view name);
// The name files' kind of the same codes; nothing for a probe, which has no code of its own.
std::optional<AliasKind> aliasKindOf(AlarmKind kind);

// Texts are Windows-1252 as everywhere inside; control characters are blanks.
struct AlarmEvent {
    AlarmKind kind = AlarmKind::Zvei;
    std::string raw;  // the server's message without its line end
    Stamp stamp;      // time of reception, as the lines show it
    int channel = 0;  // the channel digit's value; 0 for anything else
    // ZVEI: the five-digit code; FMS: the eight-character identifier; POCSAG: the seven-digit
    // address.
    std::string code;
    char alarmType = ' ';    // ZVEI: '1' to '3' name a type, anything else none
    char status = ' ';       // FMS status character
    char direction = ' ';    // FMS: '0' from the vehicle, anything else to it
    char tki = ' ';          // FMS tactical short information
    int function = -1;       // POCSAG function digit, -1 when not a digit
    char subAddress = ' ';   // POCSAG: 'A' to 'D' for function 0 to 3, else a blank
    std::string text;        // FMS or POCSAG text, decoded; empty when none
    std::string name;        // from the alias files; empty when none
    std::string statusText;  // FMS: the meaning of the status; empty when none
    std::string line;        // the output line that carries the code
    // Every output line of the alarm as the list shows it; empty when it is not shown.
    std::vector<std::string> lines;
    bool duplicate = false;  // seen within the repeat window: shown, but no actions
    // False when the switch of its kind hides it from the list and AW.dat: forwarded all the
    // same, but no alerting rule acts on it.
    bool shown = true;
    // Unique for every alarm received, given where it enters the pipeline (a probe's where it is
    // raised); it goes with the alarm everywhere (queue, broker, history), so a receiver can
    // drop one delivered twice.
    std::string id;
};

// `message` as the formatters get it, with or without its line end; `names` gives name and
// status text whether or not the lines show them.
AlarmEvent zveiEvent(std::string_view message, const Stamp& stamp, std::string line,
                     const NameDisplay& names);
AlarmEvent fmsEvent(std::string_view message, const Stamp& stamp, std::string line,
                    const NameDisplay& names);
AlarmEvent pocsagEvent(std::string_view message, const Stamp& stamp, std::string line,
                       const NameDisplay& names);

inline constexpr const char* kProbeCode = "PROBE";
// Of the one who raised a probe: enough for a name or a station, short enough for one line.
inline constexpr std::size_t kProbeWhoLength = 60;
// A test alarm raised by `who` (UTF-8, from outside: a menu, a command, a message; at most
// kProbeWhoLength characters are kept, control characters become blanks, empty is
// "unbekannt"): code kProbeCode, name "Probealarm", text "Probealarm ausgelöst von <wer>", and
// the one line "<Datum> <Zeit> - Probealarm ausgelöst von <wer>" the list and AW.dat show.
AlarmEvent probeEvent(const Stamp& stamp, const std::string& who);

// Receives every alarm the dispatcher gets, shown or not, right after its lines. Must not
// throw.
class AlarmSink {
  public:
    virtual ~AlarmSink() = default;
    virtual void alarm(const AlarmEvent& event) = 0;
};

}  // namespace lw
