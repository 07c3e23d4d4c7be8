#pragma once
// Where telnet.ini and AW.dat live. Beside the program as always (portable), unless the
// program sits where it cannot write, as an installed program does; then in the user's folders.
// --daten moves everything the program writes to a folder of its own, so that the settings
// folder may be read-only (a service's /etc/leitwerk).
#include <optional>
#include <string>

namespace lw {

enum class LocationMode { Portable, UserFolders, Explicit };

// What decides the mode, gathered from the file system.
struct LocationFacts {
    std::string programDir;
    bool settingsBesideProgram = false;
    bool programDirWritable = false;
    std::optional<std::string> configDir;  // --config
    std::optional<std::string> dataDir;    // --daten
    std::string userConfigDir;
    std::string userDataDir;
};

struct FileLocations {
    LocationMode mode = LocationMode::Portable;
    std::string settingsDir;  // telnet.ini and the files beside it
    std::string logPath;      // AW.dat; verlauf.db lies beside it
    std::string lockDir;      // the folder lock's folder
};

FileLocations chooseLocations(const LocationFacts& facts);

}  // namespace lw
