#include "ui/guarded_application.h"

#include <QMetaObject>
#include <cstdio>
#include <exception>
#include <string>

#include "core/journal_stream.h"

namespace lw {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unbekannter Fehler");
    }
    return false;
}

void GuardedApplication::reportFailure(const char* what) {
    std::fprintf(stderr, "%sFehler: %s\n", stderrPrefix(JournalPriority::Error).c_str(), what);
    // Shown from the loop, not from inside the catch. While one box is open, a further failure
    // (say, every alarm line while AW.dat is not writable) does not stack another on top.
    if (!m_report || m_reportOpen) {
        return;
    }
    m_reportOpen = true;
    QMetaObject::invokeMethod(
        this,
        [this, cause = std::string(what)] {
            m_report(cause);
            m_reportOpen = false;
        },
        Qt::QueuedConnection);
}

}  // namespace lw
