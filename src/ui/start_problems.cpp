/*
 * Tells the user why the program does not start. Both reports write to standard error first, so
 * the line is out before a modal box holds up the program. displayAvailable reads only the
 * environment and so needs no application object.
 */
#include "ui/start_problems.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "core/journal_stream.h"

namespace lw {

namespace {

// Offscreen nobody could dismiss a box; standard error says it there.
bool boxesSeen() {
    return QGuiApplication::platformName() != "offscreen";
}

}  // namespace

bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // One variable is enough, and only its presence counts. QT_QPA_PLATFORM is among them because
    // a platform chosen by hand, such as "offscreen", may need no display.
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
#else
    return true;
#endif
}

void reportStartFailure(const char* what) {
    std::fprintf(stderr, "%sleitwerk: Fehler beim Start: %s\n",
                 stderrPrefix(JournalPriority::Error).c_str(), what);
    if (boxesSeen()) {
        QMessageBox::critical(nullptr, "Leitwerk Telnet-Client",
                              QString("Fehler beim Start: %1").arg(what));
    }
}

void reportFolderInUse(const std::string& message) {
    std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Error).c_str(),
                 message.c_str());
    if (boxesSeen()) {
        QMessageBox::warning(nullptr, "Leitwerk Telnet-Client", QString::fromStdString(message));
    }
}

}  // namespace lw
