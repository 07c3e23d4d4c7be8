#include "headless_run.h"

#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "client_app.h"
#include "core/folder_lock.h"
#include "core/regular_file.h"
#include "file_locations.h"
#include "headless/console_face.h"
#include "headless/credential_password.h"
#include "headless/guarded_core_application.h"
#include "headless/service_notify.h"
#include "location_facts.h"
#include "settings/credential_file.h"
#include "termination_signals.h"

namespace lw {

int runWithoutWindow(int& argc, char** argv, const CommandOptions& options) {
    QCoreApplication::setApplicationName("leitwerk");
    const SystemClock clock;
    GuardedCoreApplication app(argc, argv, clock);
    FileLocations locations;
    try {
        locations = chooseLocations(gatherLocationFacts(
            QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString(),
            options.configDir));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", e.what());
        return 1;
    }
    // Without a window nobody can answer the first-run question: the settings must be there.
    const std::string settingsPath = locations.settingsDir + "/telnet.ini";
    const FileKind settingsKind =
        fileKindAt(std::filesystem::path(QString::fromStdString(settingsPath).toStdU16String()));
    if (settingsKind == FileKind::NotRegular) {
        std::fprintf(stderr,
                     "leitwerk: %s (%s). Bitte durch eine gewöhnliche telnet.ini ersetzen.\n",
                     notRegularFileText("telnet.ini").c_str(), locations.settingsDir.c_str());
        return 2;
    }
    if (settingsKind != FileKind::Regular) {
        std::fprintf(stderr,
                     "leitwerk: telnet.ini fehlt in %s - ohne Fenster kann sie nicht "
                     "eingerichtet werden. Bitte einmal mit Fenster einrichten und telnet.ini "
                     "dorthin kopieren oder mit --config ORDNER den Ordner angeben, in dem sie "
                     "liegt.\n",
                     locations.settingsDir.c_str());
        return 2;
    }
    // Before anything in the folder is read or written; held until the process ends.
    FolderLock lock(locations.settingsDir);
    const FolderLock::Result held = lock.acquire();
    if (held == FolderLock::Result::HeldByOther) {
        std::fprintf(stderr, "leitwerk: %s\n", lock.message().c_str());
        return kExitFolderInUse;
    }
    ServiceNotify notify;
    ConsoleFace face(clock, stdout, stderr, &notify);
    face.takeQtMessages();
    ClientApp client(locations.settingsDir, clock, &face.dialogs(), nullptr, Face::None);
    bool started = false;
    bool stopAsked = false;
    const auto startFailed = [&face](const std::string& why) {
        face.finish();
        std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", why.c_str());
        return 1;
    };
    try {
        if (const Result<> made = makeLocationFolders(locations); !made) {
            return startFailed(made.error());
        }
        client.setLogPath(locations.logPath);
        client.setTimerDivisor(options.timerDivisor);
        client.setListCapacity(ConsoleFace::kListCapacity);
        client.setModelReady([&face](ControlModel& controls) { face.attach(controls); });
        const Result<std::optional<std::string>> credential = readCredential(kPasswordCredential);
        if (!credential) {
            std::fprintf(stderr, "leitwerk: %s\n", credential.error().c_str());
        } else if (auto password = passwordFromCredential(*credential)) {
            client.setFixedPassword(std::move(*password));
        }
        // Caught before starting, which can take seconds while the secret store is asked: a stop
        // that comes meanwhile is kept and carried out once the controls are ready, so it still
        // ends with the closing line instead of killing the process.
        const Result<> caught =
            onTerminationSignals(&app, [&notify, &client, &started, &stopAsked] {
                notify.stopping();
                if (started) {
                    client.controls().close();
                } else {
                    stopAsked = true;
                }
            });
        if (!caught) {
            return startFailed(caught.error());
        }
        if (const Result<> begun = client.StartUp(); !begun) {
            return startFailed(begun.error());
        }
        if (client.ended()) {
            face.finish();
            std::fprintf(stderr, "leitwerk: %s fehlt.\n", settingsPath.c_str());
            return 2;
        }
        started = true;
        // Only once the start went well: a start that fails says why and nothing else.
        if (held == FolderLock::Result::Unavailable) {
            std::fprintf(stderr, "leitwerk: %s\n", lock.message().c_str());
        }
        if (stopAsked) {
            QTimer::singleShot(0, &app, [&client] { client.controls().close(); });
        } else if (client.controls().chkStart->checkValue() != 1) {
            // Unattended, whatever autostart says: a service is there to receive.
            client.sequence().connectUnattended();
        }
    } catch (const std::exception& e) {
        face.finish();
        std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", e.what());
        return 1;
    }
    // The info line follows as the status as soon as the first attempt shows it.
    if (!stopAsked) {
        notify.ready("Gestartet - Verbindung zu FUNKWART wird aufgebaut");
    }
    const int code = QCoreApplication::exec();
    notify.stopping();
    face.finish();
    return code;
}

}  // namespace lw
