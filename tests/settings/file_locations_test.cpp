// The choice of folders for telnet.ini and AW.dat.
#include "settings/file_locations.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

// Checks how chooseLocations picks the folders from a set of facts. Each row of the table fills a
// LocationFacts, and the mode, settings folder and log path that come back are compared with the
// row. A given config folder wins over everything; otherwise one of the two portable facts is
// enough, and only with neither do the user's folders apply.
struct ModeCase {
    const char* name;
    bool settingsBeside;
    bool writable;
    bool configGiven;
    LocationMode mode;
    const char* settingsDir;
    // Portable rows expect the bare name, a path relative to the working directory; the other
    // modes expect a full path.
    const char* logPath;
};

TEST(FileLocationChoice, ModeTable) {
    const ModeCase cases[] = {
        {"telnet.ini beside, folder read-only", true, false, false, LocationMode::Portable,
         "/opt/lw", "AW.dat"},
        {"no telnet.ini, folder writable", false, true, false, LocationMode::Portable, "/opt/lw",
         "AW.dat"},
        {"installed: neither", false, false, false, LocationMode::UserFolders,
         "/home/u/.config/leitwerk", "/home/u/.local/share/leitwerk/AW.dat"},
        {"--config wins over portable", true, true, true, LocationMode::Explicit, "/srv/alarm",
         "/srv/alarm/AW.dat"},
        {"--config when installed", false, false, true, LocationMode::Explicit, "/srv/alarm",
         "/srv/alarm/AW.dat"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocationFacts facts;
        facts.programDir = "/opt/lw";
        facts.settingsBesideProgram = c.settingsBeside;
        facts.programDirWritable = c.writable;
        // Without --config the field keeps its initial value, which stands for "not given".
        if (c.configGiven) {
            facts.configDir = "/srv/alarm";
        }
        facts.userConfigDir = "/home/u/.config/leitwerk";
        facts.userDataDir = "/home/u/.local/share/leitwerk";
        const FileLocations chosen = chooseLocations(facts);
        EXPECT_EQ(chosen.mode, c.mode);
        EXPECT_EQ(chosen.settingsDir, c.settingsDir);
        EXPECT_EQ(chosen.logPath, c.logPath);
    }
}

}  // namespace
}  // namespace lw
