#include "headless/console_face.h"

#include "core/cp1252.h"
#include "headless/console_text.h"
#include "headless/service_notify.h"

namespace lw {

void ConsoleDialogs::write(const QString& text) {
    // One line: the box's line breaks become blanks.
    const std::string line = statusLine(m_clock.now(), toCp1252(text.simplified()));
    std::fwrite(line.data(), 1, line.size(), m_err);
    std::fflush(m_err);
}

void ConsoleDialogs::showError(const QString& text) {
    write("Fehler: " + text);
}

bool ConsoleDialogs::askYesNo(const QString& title, const QString& text) {
    write("Frage " + title + ": " + text + " - ohne Fenster beantwortet: Nein");
    return false;
}

ConsoleFace::ConsoleFace(const Clock& clock, std::FILE* out, std::FILE* err, ServiceNotify* notify)
    : m_clock(clock), m_out(out), m_err(err), m_notify(notify), m_dialogs(clock, err) {}

ConsoleFace::~ConsoleFace() {
    flush();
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
    m_pending += consoleLines(list.entry(list.entryCount() - 1));
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { flush(); }, Qt::QueuedConnection);
    }
}

void ConsoleFace::takeInfo() {
    const std::string& text = m_controls->lblInfo->text();
    const std::string line = statusLine(m_clock.now(), text);
    std::fwrite(line.data(), 1, line.size(), m_err);
    std::fflush(m_err);
    if (m_notify != nullptr) {
        m_notify->status(singleLine(text));
    }
}

void ConsoleFace::flush() {
    m_flushQueued = false;
    if (m_pending.empty()) {
        return;
    }
    // Whole lines in one write: a reader never sees part of a line.
    std::fwrite(m_pending.data(), 1, m_pending.size(), m_out);
    std::fflush(m_out);
    m_pending.clear();
}

}  // namespace lw
