// Leitwerk Telnet-Client: start-up, the guarded event loop, the end.
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "client_app.h"
#include "control/control_call.h"
#include "core/command_options.h"
#include "core/folder_lock.h"
#include "forward/central_start.h"
#include "headless_run.h"
#include "program_control.h"
#include "settings/leitwerk_ini.h"
#include "settings/location_facts.h"
#include "store/history_command.h"
#include "termination_signals.h"
#include "ui/guarded_application.h"
#include "ui/message_box_dialogs.h"
#include "ui/start_problems.h"

int main(int argc, char** argv) {
    const lw::Result<lw::CommandOptions> parsed =
        lw::parseCommandOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::fprintf(stderr, "leitwerk: %s\n", parsed.error().c_str());
        return 2;
    }
    const lw::CommandOptions& options = *parsed;
    if (options.help) {
        std::fputs(lw::usageText(argv[0]).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts(lw::versionText().c_str());
        return 0;
    }
    if (options.controlCall) {
        QCoreApplication::setApplicationName("leitwerk");
        const QCoreApplication app(argc, argv);
        // The folder the running program found; nothing in it is read, locked or written.
        const std::string folder =
            options.configDir ? *options.configDir
                              : lw::locateFiles(options.configDir, options.dataDir).settingsDir;
        return lw::runControlCall(*options.controlCall, folder, options.timerDivisor, std::cout,
                                  std::cerr);
    }
    if (!options.historyCommand.empty()) {
        QCoreApplication::setApplicationName("leitwerk");
        const QCoreApplication app(argc, argv);
        // verlauf.db lies beside AW.dat.
        const lw::FileLocations locations = lw::locateFiles(options.configDir, options.dataDir);
        const std::string folder =
            QFileInfo(QString::fromStdString(locations.logPath)).absolutePath().toStdString();
        // --zentral: the server leitwerk.ini beside telnet.ini names, with its password asked
        // for only then.
        const lw::IniAccess access =
            options.dataDir ? lw::IniAccess::ReadOnly : lw::IniAccess::AddMissingKeys;
        const lw::CentralSource central = [&locations, access]() -> lw::Result<lw::CentralServer> {
            const lw::LeitwerkIni ini = lw::loadLeitwerkIni(locations.settingsDir, access);
            if (!ini.central.enabled()) {
                std::string why =
                    "in leitwerk.ini ist kein zentraler Verlauf eingestellt "
                    "([Verlauf] Datenbank=postgresql://benutzer@host:5432/datenbank)";
                for (const std::string& problem : ini.problems) {
                    if (problem.find("[Verlauf] Datenbank") != std::string::npos) {
                        why = problem;
                    }
                }
                return lw::fail(why);
            }
            const bool storeReachable = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
            return lw::centralServerFor(ini.central, storeReachable, [](const std::string& line) {
                std::fprintf(stderr, "leitwerk: %s\n", line.c_str());
            });
        };
        // Imported alarms go to the central history too when leitwerk.ini names one.
        const bool importing = options.historyCommand.front() == "--verlauf-import";
        const bool centralConfigured =
            importing && lw::loadLeitwerkIni(locations.settingsDir, access).central.enabled();
        return lw::runHistoryCommand(options.historyCommand, folder, std::cout, std::cerr, central,
                                     centralConfigured);
    }
    if (options.withoutWindow) {
        return lw::runWithoutWindow(argc, argv, options);
    }
    if (!lw::displayAvailable()) {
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
    lw::installQtTranslation(app);
    QGuiApplication::setDesktopFileName("de.leitwerk.telnetclient");
    const lw::SystemClock clock;
    lw::FileLocations locations;
    try {
        locations = lw::locateFiles(options.configDir, options.dataDir);
        if (const lw::Result<> made = lw::makeLocationFolders(locations); !made) {
            lw::reportStartFailure(made.error().c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        lw::reportStartFailure(e.what());
        return 1;
    }
    // Before anything in the folder is read or written; held until the process ends.
    lw::FolderLock lock(locations.lockDir);
    const lw::FolderLock::Result held = lock.acquire();
    if (held == lw::FolderLock::Result::HeldByOther) {
        lw::reportFolderInUse(lock.message());
        return lw::kExitFolderInUse;
    }
    lw::ClientApp client(locations.settingsDir, clock);
    client.setLogPath(locations.logPath);
    client.setSettingsReadOnly(options.dataDir.has_value());
    // Set before the start, so that a start line that cannot be logged shows its box too.
    app.setErrorReporter(
        [&client](const std::string& what) { client.dialogs().showError(lw::errorBoxText(what)); });
    try {
        client.setTimerDivisor(options.timerDivisor);
        if (const lw::Result<> begun = client.StartUp(); !begun) {
            lw::reportStartFailure(begun.error().c_str());
            return 1;
        }
        if (locations.mode == lw::LocationMode::UserFolders && QIcon::hasThemeIcon("leitwerk") &&
            !client.ended()) {
            // Installed: the icon the desktop shows for the program, from its theme.
            client.window().setWindowIcon(QIcon::fromTheme("leitwerk"));
        }
        if (const lw::Result<> caught = lw::closeWindowOnTerminationSignals(&client.window());
            !caught) {
            lw::reportStartFailure(caught.error().c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        lw::reportStartFailure(e.what());
        return 1;
    }
    if (client.ended()) {
        return 0;
    }
    // Only once the start went well: a start that fails says why and nothing else.
    if (held == lw::FolderLock::Result::Unavailable) {
        std::fprintf(stderr, "leitwerk: %s\n", lock.message().c_str());
    }
    lw::ProgramControl control(client, locations.settingsDir, options.timerDivisor);
    if (const lw::Result<> listening = control.start(held == lw::FolderLock::Result::Held);
        !listening) {
        std::fprintf(stderr, "leitwerk: %s\n", listening.error().c_str());
    }
    return app.exec();
}
