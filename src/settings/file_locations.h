#pragma once
// Where telnet.ini and AW.dat live. Beside the program as always (portable), unless the
// program sits where it cannot write, as an installed program does; then in the user's folders.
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
    std::string userConfigDir;
    std::string userDataDir;
};

struct FileLocations {
    LocationMode mode = LocationMode::Portable;
    std::string settingsDir;  // telnet.ini and the files beside it
    std::string logPath;      // AW.dat
};

FileLocations chooseLocations(const LocationFacts& facts);

}  // namespace lw
