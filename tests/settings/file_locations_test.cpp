// The choice of folders for telnet.ini, AW.dat and the folder lock.
#include "settings/file_locations.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

// Runs chooseLocations over a table of folder situations and compares the mode, settings folder,
// log path and lock folder it returns. Each row holds four flags and the expected answers; the
// loop turns the flags into a LocationFacts with fixed paths, so a row depends on no real folder
// of the machine. The rows fix an order of precedence: a given config folder decides first, then a
// program folder that has the settings file or is writable, then the user's folders. A given data
// folder moves the log and the lock but leaves the mode as it was.
struct ModeCase {
    const char* name;
    bool settingsBeside;
    bool writable;
    bool configGiven;
    bool dataGiven;
    LocationMode mode;
    const char* settingsDir;
    const char* logPath;
    const char* lockDir;
};

TEST(FileLocationChoice, ModeTable) {
    const ModeCase cases[] = {
        {"telnet.ini beside, folder read-only", true, false, false, false, LocationMode::Portable,
         "/opt/lw", "AW.dat", "/opt/lw"},
        {"no telnet.ini, folder writable", false, true, false, false, LocationMode::Portable,
         "/opt/lw", "AW.dat", "/opt/lw"},
        {"installed: neither", false, false, false, false, LocationMode::UserFolders,
         "/home/u/.config/leitwerk", "/home/u/.local/share/leitwerk/AW.dat",
         "/home/u/.config/leitwerk"},
        {"--config wins over portable", true, true, true, false, LocationMode::Explicit,
         "/srv/alarm", "/srv/alarm/AW.dat", "/srv/alarm"},
        {"--config when installed", false, false, true, false, LocationMode::Explicit, "/srv/alarm",
         "/srv/alarm/AW.dat", "/srv/alarm"},
        // --daten takes what is written and leaves the settings where they are found.
        {"--config and --daten (service)", false, false, true, true, LocationMode::Explicit,
         "/srv/alarm", "/var/lib/lw/AW.dat", "/var/lib/lw"},
        {"--daten beside a portable telnet.ini", true, false, false, true, LocationMode::Portable,
         "/opt/lw", "/var/lib/lw/AW.dat", "/var/lib/lw"},
        {"--daten when installed", false, false, false, true, LocationMode::UserFolders,
         "/home/u/.config/leitwerk", "/var/lib/lw/AW.dat", "/var/lib/lw"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocationFacts facts;
        facts.programDir = "/opt/lw";
        facts.settingsBesideProgram = c.settingsBeside;
        facts.programDirWritable = c.writable;
        // With the flag off the field keeps its default, which is how chooseLocations sees an
        // option that was not given.
        if (c.configGiven) {
            facts.configDir = "/srv/alarm";
        }
        if (c.dataGiven) {
            facts.dataDir = "/var/lib/lw";
        }
        facts.userConfigDir = "/home/u/.config/leitwerk";
        facts.userDataDir = "/home/u/.local/share/leitwerk";
        const FileLocations chosen = chooseLocations(facts);
        EXPECT_EQ(chosen.mode, c.mode);
        EXPECT_EQ(chosen.settingsDir, c.settingsDir);
        // Portable rows without a data folder expect the bare name AW.dat, not a path under the
        // program folder.
        EXPECT_EQ(chosen.logPath, c.logPath);
        // Without a data folder the lock stays with the settings, even in the installed row, where
        // the log lies elsewhere.
        EXPECT_EQ(chosen.lockDir, c.lockDir);
    }
}

}  // namespace
}  // namespace lw
