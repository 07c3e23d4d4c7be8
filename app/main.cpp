// Leitwerk Telnet-Client: start-up, the guarded event loop, the end.
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "client_app.h"
#include "termination_signals.h"
#include "ui/guarded_application.h"

namespace {

// "--timer-divisor N" shortens the three timer intervals by the factor N (tests, diagnosis).
int timerDivisor(const QStringList& args) {
    const qsizetype at = args.indexOf("--timer-divisor");
    if (at < 0) {
        return 1;
    }
    bool ok = false;
    const int divisor = at + 1 < args.size() ? args[at + 1].toInt(&ok) : 0;
    if (!ok || divisor < 1 || divisor > 1000) {
        throw std::invalid_argument("--timer-divisor erwartet eine Zahl von 1 bis 1000");
    }
    return divisor;
}

// On X11 and Wayland systems Qt aborts without a display; the check says in one line what to do
// instead. Windows and macOS always have their display.
bool displayAvailable() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "leitwerk: keine Anzeige gefunden - starten Sie unter X11/Wayland, mit "
                     "'xvfb-run -a %s' oder mit QT_QPA_PLATFORM=offscreen.\n",
                     argv[0]);
        return 2;
    }
    lw::GuardedApplication app(argc, argv);
    const lw::SystemClock clock;
    lw::ClientApp client(
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString(), clock);
    // Set before the start, so that a start line that cannot be logged shows its box too.
    app.setErrorReporter([&client] { client.dialogs().showError("Fehler"); });
    try {
        client.setTimerDivisor(timerDivisor(QCoreApplication::arguments()));
        client.StartUp();
        lw::closeWindowOnTerminationSignals(&client.window());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", e.what());
        // Offscreen nobody could dismiss a box; standard error says it there.
        if (QGuiApplication::platformName() != "offscreen") {
            QMessageBox::critical(nullptr, "Leitwerk Telnet-Client",
                                  QString("Fehler beim Start: %1").arg(e.what()));
        }
        return 1;
    }
    if (client.ended()) {
        return 0;
    }
    return app.exec();
}
