// The command options and the choice of folders for telnet.ini and AW.dat.
#include <gtest/gtest.h>

#include <stdexcept>

#include "command_options.h"
#include "file_locations.h"

namespace lw {
namespace {

// Gives the options in mixed order, those with a value taking the next argument, then none at all
// to pin the defaults: no folder, a divisor of 1 and the switches off.
TEST(CommandOptions, ReadsEveryOption) {
    const CommandOptions o = parseCommandOptions(
        {"--config", "/srv/alarm", "--timer-divisor", "20", "-v", "--help", "--ohne-fenster"});
    EXPECT_EQ(o.configDir, "/srv/alarm");
    EXPECT_EQ(o.timerDivisor, 20);
    EXPECT_TRUE(o.version);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.withoutWindow);

    const CommandOptions none = parseCommandOptions({});
    EXPECT_FALSE(none.configDir);
    EXPECT_EQ(none.timerDivisor, 1);
    EXPECT_FALSE(none.help || none.version || none.withoutWindow);
}

// The history's own options go to it whole; --config still picks the folder, before or after.
TEST(CommandOptions, HistoryTakesWhatFollowsIt) {
    // The folder is named on both sides of --verlauf. The later one wins, so /a gives way to
    // /srv/alarm, and the second pair is taken out of the history's arguments while --max 5 and
    // --suche x stay in their order.
    const CommandOptions o = parseCommandOptions(
        {"--config", "/a", "--verlauf", "--max", "5", "--config", "/srv/alarm", "--suche", "x"});
    EXPECT_EQ(o.historyCommand,
              (std::vector<std::string>{"--verlauf", "--max", "5", "--suche", "x"}));
    EXPECT_EQ(o.configDir, "/srv/alarm");
    // File names count as the command's own here, whereas a bare telnet.ini without a history
    // command is refused below.
    const CommandOptions import = parseCommandOptions({"--verlauf-import", "a.dat", "b.dat"});
    EXPECT_EQ(import.historyCommand,
              (std::vector<std::string>{"--verlauf-import", "a.dat", "b.dat"}));
    EXPECT_TRUE(parseCommandOptions({}).historyCommand.empty());
}

TEST(CommandOptions, RefusesWhatItCannotUse) {
    // Covers a missing or empty value, a divisor out of range (0, 1001) or with a tail (5x),
    // misspelt options, a value on a switch and a stray word. Each must throw, since a silently
    // ignored option would start the client with other settings than the user asked for.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--config"},
                                               {"--config", ""},
                                               {"--timer-divisor", "0"},
                                               {"--timer-divisor", "1001"},
                                               {"--timer-divisor", "5x"},
                                               {"--timer-divisor"},
                                               {"--konfig", "x"},
                                               {"--ohne-fenster=1"},
                                               {"--ohne_fenster"},
                                               {"telnet.ini"}}) {
        // No list in the table is empty, so front() is valid; the second word is added only where
        // there is one.
        SCOPED_TRACE(args.front() + " " + (args.size() > 1 ? args[1] : ""));
        EXPECT_THROW(parseCommandOptions(args), std::invalid_argument);
    }
}

TEST(CommandOptions, UsageAndVersionAreGerman) {
    EXPECT_NE(usageText("leitwerk").find("Aufruf: leitwerk [Optionen]"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--config ORDNER"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--ohne-fenster"), std::string::npos);
    // rfind from position 0 finds the text only at the very start, so this is a prefix check that
    // leaves the version number open.
    EXPECT_EQ(versionText().rfind("Leitwerk Telnet-Client ", 0), 0U);
}

// One row holds three facts about the installation and the mode, settings folder and log path that
// must follow from them.
struct ModeCase {
    const char* name;
    bool settingsBeside;
    bool writable;
    bool configGiven;
    LocationMode mode;
    const char* settingsDir;
    const char* logPath;
};

// The order of precedence is --config first, then the program's folder if it holds telnet.ini or
// can be written to, and the user's folders last. In portable mode the log path stays relative,
// AW.dat; in the other two it is absolute.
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
        // Left unset otherwise, because having a folder here is what makes the choice explicit.
        if (c.configGiven) {
            facts.configDir = "/srv/alarm";
        }
        facts.userConfigDir = "/home/u/.config/leitwerk";
        facts.userDataDir = "/home/u/.local/share/leitwerk";
        // The choice works from the facts alone, so the made-up folders need not exist on the
        // disk.
        const FileLocations chosen = chooseLocations(facts);
        EXPECT_EQ(chosen.mode, c.mode);
        EXPECT_EQ(chosen.settingsDir, c.settingsDir);
        EXPECT_EQ(chosen.logPath, c.logPath);
    }
}

}  // namespace
}  // namespace lw
