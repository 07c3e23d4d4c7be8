#pragma once
// The face without a window: what the window would show goes to the standard streams. Each
// line of the output list goes to standard output, the lines of one receive together; each new
// text of the info line goes to standard error with date and time; a message box becomes a
// line there too, and a question is answered as nobody being there would: No, the program goes
// on. Each stream has its own writer beside the event thread: a reader that stalls costs lines
// on its stream, never reception.
#include <QObject>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/control_model.h"
#include "core/dialogs.h"
#include "core/journal_stream.h"
#include "headless/console_writer.h"

namespace lw {

class ServiceNotify;

// A line for standard error, with its priority in front when that stream is the journal.
std::string journalLine(bool journal, JournalPriority priority, std::string line);

class ConsoleDialogs final : public Dialogs {
  public:
    ConsoleDialogs(const Clock& clock, ConsoleWriter& err, bool journal = false)
        : m_clock(clock), m_err(err), m_journal(journal) {}
    void showError(const QString& text) override;
    // Written out with its answer; always No.
    bool askYesNo(const QString& title, const QString& text) override;

  private:
    void write(JournalPriority priority, const QString& text);

    const Clock& m_clock;
    ConsoleWriter& m_err;
    bool m_journal;
};

class ConsoleFace final : public QObject {
    Q_OBJECT
  public:
    // Entries of the output list kept without a window: each is printed as it comes and
    // nobody scrolls back, so the newest few do; the whole list would hold up to a million
    // lines (about 80 MB) in a service that runs for months.
    static constexpr std::size_t kListCapacity = 1000;

    // out, err: standard output and standard error, or files in tests. notify, when given,
    // gets every text of the info line as the service's status. journal: err is the journal's
    // stream (stderrIsJournal()), and each of its lines carries its priority.
    ConsoleFace(const Clock& clock, std::FILE* out, std::FILE* err, ServiceNotify* notify = nullptr,
                bool journal = false);
    ~ConsoleFace() override;

    // From now on every line added to the output list and every text of the info line is
    // written. Call before the settings are read, so that the first attempt is seen.
    void attach(ControlModel& controls);

    Dialogs& dialogs() { return m_dialogs; }

    // From now until this face ends, Qt's own messages (warnings from any thread) go to
    // standard error through this face's writer too, one line each.
    void takeQtMessages();

    // Hands the output lines held for the end of the receive to the writer. Runs by itself
    // once the event loop takes over again.
    void flush();
    // Waits at most limit until everything handed over has been written; true when it has.
    bool waitWritten(std::chrono::milliseconds limit);
    // The end: flush, then both writers get up to limit together to get their lines out;
    // a reader that takes nothing costs the rest of them, not the end. Runs at destruction.
    void finish(std::chrono::milliseconds limit = std::chrono::seconds(1));

  private:
    void takeEntry();
    void takeInfo();

    const Clock& m_clock;
    ConsoleWriter m_out;
    ConsoleWriter m_err;
    ServiceNotify* m_notify;
    bool m_journal;
    ConsoleDialogs m_dialogs;
    ControlModel* m_controls = nullptr;
    std::string m_pending;
    bool m_flushQueued = false;
    bool m_qtMessages = false;
};

}  // namespace lw
