// Leitwerk Telnet-Client: start-up, the guarded event loop, the end.
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "client_app.h"
#include "command_options.h"
#include "core/folder_lock.h"
#include "headless_run.h"
#include "location_facts.h"
#include "store/history_command.h"
#include "termination_signals.h"
#include "ui/guarded_application.h"

namespace {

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

void reportStartFailure(const char* what) {
    std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", what);
    // Offscreen nobody could dismiss a box; standard error says it there.
    if (QGuiApplication::platformName() != "offscreen") {
        QMessageBox::critical(nullptr, "Leitwerk Telnet-Client",
                              QString("Fehler beim Start: %1").arg(what));
    }
}

}  // namespace

int main(int argc, char** argv) {
    lw::CommandOptions options;
    try {
        options = lw::parseCommandOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "leitwerk: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(lw::usageText(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(lw::versionText().c_str());
        return 0;
    }
    if (!options.historyCommand.empty()) {
        QCoreApplication::setApplicationName("leitwerk");
        const QCoreApplication app(argc, argv);
        // verlauf.db lies beside AW.dat.
        const lw::FileLocations locations = lw::chooseLocations(lw::gatherLocationFacts(
            QCoreApplication::applicationDirPath().toStdString(), options.configDir));
        const std::string folder =
            QFileInfo(QString::fromStdString(locations.logPath)).absolutePath().toStdString();
        return lw::runHistoryCommand(options.historyCommand, folder, std::cout, std::cerr);
    }
    if (options.withoutWindow) {
        return lw::runWithoutWindow(argc, argv, options);
    }
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "leitwerk: keine Anzeige gefunden - starten Sie unter X11/Wayland, mit "
                     "'xvfb-run -a %s' oder mit QT_QPA_PLATFORM=offscreen.\n",
                     argv[0]);
        return 2;
    }
    // The name of the user's folders (~/.config/leitwerk, ~/.local/share/leitwerk) and of the
    // desktop entry the window belongs to.
    QCoreApplication::setApplicationName("leitwerk");
    lw::GuardedApplication app(argc, argv);
    QGuiApplication::setDesktopFileName("de.leitwerk.telnetclient");
    const lw::SystemClock clock;
    lw::FileLocations locations;
    try {
        locations = lw::chooseLocations(lw::gatherLocationFacts(
            QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString(),
            options.configDir));
        lw::makeLocationFolders(locations);
    } catch (const std::exception& e) {
        reportStartFailure(e.what());
        return 1;
    }
    // Before anything in the folder is read or written; held until the process ends.
    lw::FolderLock lock(locations.settingsDir);
    const lw::FolderLock::Result held = lock.acquire();
    if (held == lw::FolderLock::Result::HeldByOther) {
        std::fprintf(stderr, "leitwerk: %s\n", lock.message().c_str());
        if (QGuiApplication::platformName() != "offscreen") {
            QMessageBox::warning(nullptr, "Leitwerk Telnet-Client",
                                 QString::fromStdString(lock.message()));
        }
        return lw::kExitFolderInUse;
    }
    lw::ClientApp client(locations.settingsDir, clock);
    client.setLogPath(locations.logPath);
    // Set before the start, so that a start line that cannot be logged shows its box too.
    app.setErrorReporter([&client] { client.dialogs().showError("Fehler"); });
    try {
        client.setTimerDivisor(options.timerDivisor);
        client.StartUp();
        if (locations.mode == lw::LocationMode::UserFolders && QIcon::hasThemeIcon("leitwerk") &&
            !client.ended()) {
            // Installed: the icon the desktop shows for the program, from its theme.
            client.window().setWindowIcon(QIcon::fromTheme("leitwerk"));
        }
        lw::closeWindowOnTerminationSignals(&client.window());
    } catch (const std::exception& e) {
        reportStartFailure(e.what());
        return 1;
    }
    if (client.ended()) {
        return 0;
    }
    // Only once the start went well: a start that fails says why and nothing else.
    if (held == lw::FolderLock::Result::Unavailable) {
        std::fprintf(stderr, "leitwerk: %s\n", lock.message().c_str());
    }
    return app.exec();
}
