/*
 * Gathers the facts about folders and options, has chooseLocations decide from them, and later
 * creates the folders it chose. locateFiles does the first two steps in one call; its result goes
 * to makeLocationFolders. Gathering creates no lasting files or folders, so a choice can be made
 * without leaving traces.
 */
#include "settings/location_facts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace lw {

namespace {

// Permission bits do not tell (ACLs on Windows, read-only mounts): only a real file does.
bool folderWritable(const QString& dir) {
    // Qt replaces the XXXXXX with random characters, so two programs probing at once do not
    // collide; the file is removed when probe goes out of scope.
    QTemporaryFile probe(dir + "/.leitwerk-probe-XXXXXX");
    return probe.open();
}

Result<> makeFolder(const std::string& dir) {
    // mkpath also creates missing parents and succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromStdString(dir))) {
        return fail("Ordner " + dir + " kann nicht angelegt werden");
    }
    return {};
}

std::string folderOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

}  // namespace

LocationFacts gatherLocationFacts(const std::string& programDir,
                                  const std::optional<std::string>& configDir,
                                  const std::optional<std::string>& dataDir) {
    const QString dir = QString::fromStdString(programDir);
    LocationFacts facts;
    facts.programDir = programDir;
    facts.settingsBesideProgram = QFileInfo::exists(dir + "/telnet.ini");
    // With a telnet.ini beside the program no probe is written, so false here can also mean "not
    // tested".
    facts.programDirWritable = !facts.settingsBesideProgram && folderWritable(dir);
    if (configDir) {
        // A relative path is resolved against the working directory now: "conf" started in /srv/a
        // becomes /srv/a/conf.
        facts.configDir = QDir(QString::fromStdString(*configDir)).absolutePath().toStdString();
    }
    if (dataDir) {
        facts.dataDir = QDir(QString::fromStdString(*dataDir)).absolutePath().toStdString();
    }
    // Qt builds both paths from the application's name, which must be set before this call.
    facts.userConfigDir =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    facts.userDataDir =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    return facts;
}

FileLocations locateFiles(const std::optional<std::string>& configDir,
                          const std::optional<std::string>& dataDir) {
    return chooseLocations(gatherLocationFacts(
        QFileInfo(QCoreApplication::applicationFilePath()).absolutePath().toStdString(), configDir,
        dataDir));
}

Result<> makeLocationFolders(const FileLocations& locations) {
    // Folders that exist already are left as they are: a read-only settings folder is fine.
    if (locations.mode != LocationMode::Portable) {
        if (Result<> made = makeFolder(locations.settingsDir); !made) {
            return made;
        }
    }
    // The first failure ends the work; folders made before it stay.
    if (Result<> made = makeFolder(locations.lockDir); !made) {
        return made;
    }
    return makeFolder(folderOf(locations.logPath));
}

}  // namespace lw
