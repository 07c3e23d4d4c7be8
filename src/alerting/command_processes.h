#pragma once
// The commands of the alarm rules as processes: started without a shell and without waiting
// for them, watched until they end, and ended when they run too long. Whatever goes wrong is
// told with the rule's line and the first line the program wrote to its error output.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>

#include "alerting/command_runner.h"
#include "core/clock.h"

namespace lw {

// After asking a command to end, this long until it is killed (a console program on Windows
// does not hear the request at all).
inline constexpr std::int64_t kCommandEndGraceSeconds = 5;

class CommandProcesses final : public CommandLauncher {
  public:
    // German messages for the user: a command that did not start, failed or was ended.
    using Report = std::function<void(const QString& message)>;

    // timeLimitSeconds: [Alarmierung] BefehlSek; 0 lets a command run as long as it likes.
    CommandProcesses(const Clock& clock, int timeLimitSeconds, Report report)
        : m_clock(clock), m_timeLimit(timeLimitSeconds), m_report(std::move(report)) {}
    // Ends the commands that still run: they belong to this program.
    ~CommandProcesses() override;
    CommandProcesses(const CommandProcesses&) = delete;
    CommandProcesses& operator=(const CommandProcesses&) = delete;

    // The program gets its arguments exactly as they are and no input; its output goes nowhere
    // (the face without a window writes its lines on standard output).
    void launch(const AlarmCommand& command) noexcept override;
    // Asks the commands over the time limit to end, and kills those that did not.
    void tick() override;
    bool running() const override { return m_timeLimit > 0 && !m_running.empty(); }

    std::size_t count() const { return m_running.size(); }

  private:
    struct Running {
        QProcess* process = nullptr;  // deleted once it has ended
        AlarmCommand command;
        std::int64_t started = 0;  // steady seconds
        std::int64_t endingSince = -1;
        bool killed = false;
        QByteArray errorOutput;  // its start, enough for the first line
    };
    using Entry = std::list<Running>::iterator;

    void readErrorOutput(Running& r);
    void failedToStart(Entry entry);
    void finished(Entry entry, int exitCode, QProcess::ExitStatus status);
    void forget(Entry entry);

    const Clock& m_clock;
    int m_timeLimit;
    Report m_report;
    std::list<Running> m_running;
};

}  // namespace lw
