/*
 * Derives the settings folder, log path and lock folder from facts gathered beforehand, by string
 * work alone. The mode is settled first; a separate data folder then moves only the log and the
 * lock.
 */
#include "settings/file_locations.h"

#include "core/output_path.h"

namespace lw {

namespace {

FileLocations settingsLocations(const LocationFacts& facts) {
    if (facts.configDir) {
        return {LocationMode::Explicit, *facts.configDir, *facts.configDir + "/" + kLogFileName,
                *facts.configDir};
    }
    if (facts.settingsBesideProgram || facts.programDirWritable) {
        // As always: AW.dat in the working folder, which older installations rely on.
        return {LocationMode::Portable, facts.programDir, kLogFileName, facts.programDir};
    }
    return {LocationMode::UserFolders, facts.userConfigDir, facts.userDataDir + "/" + kLogFileName,
            facts.userConfigDir};
}

}  // namespace

FileLocations chooseLocations(const LocationFacts& facts) {
    FileLocations chosen = settingsLocations(facts);
    // With configDir /etc/x and dataDir /var/x, settingsDir stays /etc/x and the mode Explicit.
    if (facts.dataDir) {
        chosen.logPath = *facts.dataDir + "/" + kLogFileName;
        chosen.lockDir = *facts.dataDir;
    }
    return chosen;
}

}  // namespace lw
