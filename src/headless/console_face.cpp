/*
 * Puts on standard output and standard error what a window would otherwise show. attach() hooks
 * the face to the control model: new list entries gather in m_pending and reach m_out through a
 * queued flush(), while info texts go to m_err at once, so the order between the two streams is
 * not kept. Dialog texts and, after takeQtMessages(), Qt's own messages share m_err. The Qt
 * handler is a free function and finds its writer through globals under a mutex. At the end
 * finish() flushes what is gathered, then stops and finishes both writers within one time limit.
 */
#include "headless/console_face.h"

#include <QtGlobal>
#include <algorithm>
#include <mutex>

#include "core/cp1252.h"
#include "headless/console_stream.h"
#include "headless/console_text.h"
#include "headless/service_notify.h"

namespace lw {

namespace {

// The sink keeps the bare pointer and does not close it: the stream must stay open as long as the
// writer that uses it.
ConsoleWriter::Sink streamSink(std::FILE* stream) {
    return [stream](std::string_view bytes) { return writeToStream(stream, bytes); };
}

std::string missingText(std::size_t missing) {
    return std::to_string(missing) + " Zeilen konnten nicht ausgegeben werden";
}

// The writer Qt's messages go to, guarded: a message from another thread may come while the
// face ends.
std::mutex g_qtMessagesMutex;
// One set of globals, so one face at a time can take Qt's messages; a second would replace the
// first one's writer.
ConsoleWriter* g_qtMessages = nullptr;
bool g_qtMessagesJournal = false;
QtMessageHandler g_previousHandler = nullptr;

JournalPriority qtPriority(QtMsgType type) {
    switch (type) {
        case QtCriticalMsg:
        case QtFatalMsg:
            return JournalPriority::Error;
        case QtWarningMsg:
            return JournalPriority::Warning;
        default:
            return JournalPriority::Info;
    }
}

void writeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Line breaks inside the message go before the one at the end is added, so a single journal
    // prefix covers the whole message.
    const std::string message = singleLine(toCp1252(qFormatLogMessage(type, context, text))) + "\n";
    if (type == QtFatalMsg) {
        const std::string line = journalLine(g_qtMessagesJournal, qtPriority(type), message);
        // The program ends right after this: written at once, whatever it costs.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    const std::lock_guard lock(g_qtMessagesMutex);
    if (g_qtMessages != nullptr) {
        g_qtMessages->write(journalLine(g_qtMessagesJournal, qtPriority(type), message));
    }
}

}  // namespace

std::string journalLine(bool journal, JournalPriority priority, std::string line) {
    return journal ? priorityPrefix(priority) + line : line;
}

void ConsoleDialogs::write(JournalPriority priority, const QString& text) {
    // One line: the box's line breaks become blanks.
    m_err.write(
        journalLine(m_journal, priority, statusLine(m_clock.now(), toCp1252(text.simplified()))));
}

void ConsoleDialogs::showError(const QString& text) {
    write(JournalPriority::Error, "Fehler: " + text);
}

bool ConsoleDialogs::askYesNo(const QString& title, const QString& text) {
    // Nobody answers it: something wanted a person and did not get one.
    write(JournalPriority::Warning,
          "Frage " + title + ": " + text + " - ohne Fenster beantwortet: Nein");
    // Callers take their "No" branch at once, without waiting.
    return false;
}

// `clock` is held by reference and read whenever lost lines are reported, so it must outlive the
// face. The notice of lost lines goes to the stream that lost them; only the one on standard error
// carries a priority and the time.
ConsoleFace::ConsoleFace(const Clock& clock, std::FILE* out, std::FILE* err, ServiceNotify* notify,
                         bool journal)
    : m_clock(clock),
      m_out(streamSink(out), [](std::size_t missing) { return missingText(missing) + "\n"; }),
      m_err(streamSink(err),
            [&clock, journal](std::size_t missing) {
                return journalLine(journal, JournalPriority::Warning,
                                   statusLine(clock.now(), missingText(missing)));
            }),
      m_notify(notify),
      m_journal(journal),
      m_dialogs(clock, m_err, journal) {}

ConsoleFace::~ConsoleFace() {
    if (m_qtMessages) {
        // The handler goes first, then the pointer under the lock: a message already inside
        // writeQtMessage() either finishes its write before finish() or finds null and is dropped.
        qInstallMessageHandler(g_previousHandler);
        const std::lock_guard lock(g_qtMessagesMutex);
        g_qtMessages = nullptr;
    }
    finish();
}

void ConsoleFace::takeQtMessages() {
    if (m_qtMessages) {
        return;
    }
    m_qtMessages = true;
    {
        // Set before the handler is installed, so that the first message already finds its writer.
        const std::lock_guard lock(g_qtMessagesMutex);
        g_qtMessages = &m_err;
        g_qtMessagesJournal = m_journal;
    }
    g_previousHandler = qInstallMessageHandler(writeQtMessage);
}

void ConsoleFace::attach(ControlModel& controls) {
    m_controls = &controls;
    connect(controls.lbA1, &OutputLines::entryAdded, this, [this] { takeEntry(); });
    connect(controls.lblInfo, &TextControl::textChanged, this, [this] { takeInfo(); });
    // The model goes before this face: nothing is taken from it afterwards.
    connect(&controls, &QObject::destroyed, this, [this] { m_controls = nullptr; });
}

void ConsoleFace::takeEntry() {
    const OutputLines& list = *m_controls->lbA1;
    // Takes only the newest entry, so it counts on one entryAdded per entry, delivered before the
    // next is added.
    m_pending += consoleLines(list.entry(list.entryCount() - 1));
    if (!m_flushQueued) {
        // Entries added before the event loop runs again share one write: three in a row queue one
        // flush().
        m_flushQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void ConsoleFace::takeInfo() {
    const std::string& text = m_controls->lblInfo->text();
    m_err.write(
        journalLine(m_journal, infoPriority(singleLine(text)), statusLine(m_clock.now(), text)));
    if (m_notify != nullptr) {
        m_notify->status(singleLine(text));
    }
}

void ConsoleFace::flush() {
    m_flushQueued = false;
    // Happens when finish() has flushed ahead of a call still queued.
    if (m_pending.empty()) {
        return;
    }
    m_out.write(m_pending);
    m_pending.clear();
}

// Covers what the writers already hold; entries still in m_pending are not flushed here.
bool ConsoleFace::waitWritten(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const bool out = m_out.waitWritten(limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    // `limit` is for both together: of 500 ms, if standard output takes 400, standard error gets
    // 100, and 0 if the time is overrun. `out` stands last so that standard error is waited for
    // even when standard output failed.
    return m_err.waitWritten(std::max(left, std::chrono::milliseconds(0))) && out;
}

void ConsoleFace::finish(std::chrono::milliseconds limit) {
    // Must come before the stop, or the entries gathered since the last flush() would miss the
    // writer's end.
    flush();
    // Both at once: a stuck standard output must not cost standard error its time.
    m_out.stop();
    m_err.stop();
    const auto end = std::chrono::steady_clock::now() + limit;
    m_out.finish(limit);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    m_err.finish(std::max(left, std::chrono::milliseconds(0)));
}

}  // namespace lw
