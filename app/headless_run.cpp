/*
 * Runs the client as a console process or service, from finding its folders to the end of the
 * event loop. Checks that can refuse the start come first, then the folder lock, and only then are
 * face and client built. The face supplies the dialogs and is attached to the model of the
 * controls from inside StartUp(); notify reports the state to the service manager. The local
 * objects go in reverse order of declaration, so the control ends before the client, and the
 * client before the face it uses.
 */
#include "headless_run.h"

#include <cstdio>
#include <exception>

#include "client_app.h"
#include "core/folder_lock.h"
#include "core/journal_stream.h"
#include "headless/console_face.h"
#include "headless/credential_password.h"
#include "headless/guarded_core_application.h"
#include "headless/service_notify.h"
#include "headless/service_stop.h"
#include "headless/settings_presence.h"
#include "program_control.h"
#include "settings/credential_file.h"
#include "settings/location_facts.h"
#include "termination_signals.h"

namespace lw {

// Gives back 1 for a failed start, 2 for missing settings, kExitFolderInUse when another process
// holds the folder, otherwise the event loop's own code. argc is a reference because Qt's
// application object keeps referring to it for as long as it lives.
int runWithoutWindow(int& argc, char** argv, const CommandOptions& options) {
    QCoreApplication::setApplicationName("leitwerk");
    const SystemClock clock;
    GuardedCoreApplication app(argc, argv, clock);
    FileLocations locations;
    try {
        locations = locateFiles(options.configDir, options.dataDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%sleitwerk: Fehler beim Start: %s\n",
                     stderrPrefix(JournalPriority::Error).c_str(), e.what());
        return 1;
    }
    const std::string settingsPath = locations.settingsDir + "/telnet.ini";
    // An empty text means the settings are there. Asked before makeLocationFolders(), so that a
    // run refused here leaves no new folders behind.
    if (const std::string absence = settingsAbsence(locations.settingsDir); !absence.empty()) {
        std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Error).c_str(),
                     absence.c_str());
        return 2;
    }
    // The lock goes into the --daten folder, which may not exist yet.
    if (const Result<> made = makeLocationFolders(locations); !made) {
        std::fprintf(stderr, "leitwerk: Fehler beim Start: %s\n", made.error().c_str());
        return 1;
    }
    // Before anything in the folder is read or written; held until the process ends.
    FolderLock lock(locations.lockDir);
    // Three outcomes: HeldByOther ends the run, Held lets it go on, and Unavailable goes on too,
    // with a warning once the start went well.
    const FolderLock::Result held = lock.acquire();
    if (held == FolderLock::Result::HeldByOther) {
        std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Error).c_str(),
                     lock.message().c_str());
        return kExitFolderInUse;
    }
    ServiceNotify notify;
    ConsoleFace face(clock, stdout, stderr, &notify, stderrIsJournal());
    face.takeQtMessages();
    // The null store makes the client create its own secret store; the dialogs belong to the face,
    // which therefore has to be declared first.
    ClientApp client(locations.settingsDir, clock, &face.dialogs(), nullptr, Face::None);
    ServiceStop stop(notify);
    // Goes before the client it asks.
    std::optional<ProgramControl> control;
    // For failures once the face exists: finishes it, writes the reason and gives back 1, so that
    // a caller can return the result directly.
    const auto startFailed = [&face](const std::string& why) {
        face.finish();
        std::fprintf(stderr, "%sleitwerk: Fehler beim Start: %s\n",
                     stderrPrefix(JournalPriority::Error).c_str(), why.c_str());
        return 1;
    };
    try {
        client.setLogPath(locations.logPath);
        client.setSettingsReadOnly(options.dataDir.has_value());
        client.setTimerDivisor(options.timerDivisor);
        client.setListCapacity(ConsoleFace::kListCapacity);
        // Called from within StartUp() before the settings are read, so the face is already
        // attached when they cause messages.
        client.setModelReady([&face](ControlModel& controls) { face.attach(controls); });
        // An unreadable credential is only a warning, and the start goes on without a fixed
        // password. An absent one passes silently, as the password is then looked for in the usual
        // places.
        const Result<std::optional<std::string>> credential = readCredential(kPasswordCredential);
        if (!credential) {
            std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Warning).c_str(),
                         credential.error().c_str());
        } else if (auto password = passwordFromCredential(*credential)) {
            client.setFixedPassword(std::move(*password));
        }
        // Caught before starting, which can take seconds while the secret store is asked.
        if (const Result<> caught = onTerminationSignals(&app, [&stop] { stop.request(); });
            !caught) {
            return startFailed(caught.error());
        }
        if (const Result<> begun = client.StartUp(); !begun) {
            return startFailed(begun.error());
        }
        // StartUp() counts this case as success, so it is asked for separately; the code is 2, as
        // for settings found missing above.
        if (client.ended()) {
            face.finish();
            std::fprintf(stderr, "%sleitwerk: %s fehlt.\n",
                         stderrPrefix(JournalPriority::Error).c_str(), settingsPath.c_str());
            return 2;
        }
        // Only once the start went well: a start that fails says why and nothing else.
        if (held == FolderLock::Result::Unavailable) {
            std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Warning).c_str(),
                         lock.message().c_str());
        }
        control.emplace(client, locations.settingsDir, options.timerDivisor);
        // The control is told whether the lock is really held, which is false for Unavailable. If
        // it cannot listen, the client still goes on receiving.
        if (const Result<> listening = control->start(held == FolderLock::Result::Held);
            !listening) {
            std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Warning).c_str(),
                         listening.error().c_str());
        }
        // stop.started() stands first because it has to run whatever chkStart holds; the other way
        // round, && would skip it. With chkStart at 1 no connection is begun here.
        if (!stop.started(client.controls()) && client.controls().chkStart->checkValue() != 1) {
            // Unattended, whatever autostart says: a service is there to receive.
            client.sequence().connectUnattended();
        }
    } catch (const std::exception& e) {
        face.finish();
        std::fprintf(stderr, "%sleitwerk: Fehler beim Start: %s\n",
                     stderrPrefix(JournalPriority::Error).c_str(), e.what());
        return 1;
    }
    // The info line follows as the status as soon as the first attempt shows it.
    if (!stop.asked()) {
        // Left out when a stop was asked for during the start, so that a process about to end does
        // not report itself ready.
        notify.ready("Gestartet - Verbindung zu FUNKWART wird aufgebaut");
    }
    const int code = QCoreApplication::exec();
    // Told before the face is finished and the client is destroyed, so that the service manager
    // knows of the end while that work still runs.
    notify.stopping();
    face.finish();
    return code;
}

}  // namespace lw
