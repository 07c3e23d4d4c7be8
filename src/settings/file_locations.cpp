#include "settings/file_locations.h"

#include "core/output_path.h"

namespace lw {

FileLocations chooseLocations(const LocationFacts& facts) {
    if (facts.configDir) {
        return {LocationMode::Explicit, *facts.configDir, *facts.configDir + "/" + kLogFileName};
    }
    if (facts.settingsBesideProgram || facts.programDirWritable) {
        // As always: AW.dat in the working folder, which older installations rely on.
        return {LocationMode::Portable, facts.programDir, kLogFileName};
    }
    return {LocationMode::UserFolders, facts.userConfigDir, facts.userDataDir + "/" + kLogFileName};
}

}  // namespace lw
