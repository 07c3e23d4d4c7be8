// leitwerk.ini: defaults written where missing, the user's 0 and 1 read, nothing else lost.
#include "settings/leitwerk_ini.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

#include "../support/temp_dir.h"

namespace lw {
namespace {

struct IniCase {
    const char* name;
    const char* before;  // nullptr: no file
    bool names;
    bool statusTexts;
};

TEST(LeitwerkIni, ReadsTheSwitchesAndWritesWhatIsMissing) {
    const IniCase cases[] = {
        {"no file", nullptr, true, true},
        {"both off", "[Anzeige]\nNamen=0\nStatustext=0\n", false, false},
        {"one missing", "[Anzeige]\nNamen=0\n", false, true},
        {"not 0 or 1 keeps the default", "[Anzeige]\nNamen=ja\nStatustext= 0 \n", true, false},
        {"other sections stay", "[Alarmierung]\nDoppelSek=10\n", true, true},
    };
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file(kLeitwerkIniName);
        if (c.before != nullptr) {
            std::ofstream(path, std::ios::binary) << c.before;
        }
        DisplayOptions options;
        EXPECT_EQ(loadDisplayOptions(dir.path().string(), options), "");
        EXPECT_EQ(options.names, c.names);
        EXPECT_EQ(options.statusTexts, c.statusTexts);
        const std::string after = test::readFile(path);
        EXPECT_NE(after.find("[Anzeige]"), std::string::npos) << after;
        EXPECT_NE(after.find("Namen="), std::string::npos) << after;
        EXPECT_NE(after.find("Statustext="), std::string::npos) << after;
        if (std::string(c.name) == "other sections stay") {
            EXPECT_NE(after.find("DoppelSek=10"), std::string::npos) << after;
        }
    }
}

TEST(LeitwerkIni, AlertingNumbersAndDefaults) {
    struct Case {
        const char* name;
        const char* before;
        AlertOptions expected;
    };
    const Case cases[] = {
        {"no file", nullptr, {10, 5, 0, true}},
        {"all set",
         "[Alarmierung]\nDoppelSek=30\nStilleVerbindungMin=0\nStilleFunkMin=60\nTon=0\n",
         {30, 0, 60, false}},
        {"not a whole number keeps the default",
         "[Alarmierung]\nDoppelSek=-1\nStilleVerbindungMin=zehn\nStilleFunkMin=2.5\n",
         {10, 5, 0, true}},
        {"display section stays", "[Anzeige]\nNamen=0\n", {10, 5, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file(kLeitwerkIniName);
        if (c.before != nullptr) {
            std::ofstream(path, std::ios::binary) << c.before;
        }
        AlertOptions options;
        EXPECT_EQ(loadAlertOptions(dir.path().string(), options), "");
        EXPECT_EQ(options.repeatSeconds, c.expected.repeatSeconds);
        EXPECT_EQ(options.connectionSilenceMinutes, c.expected.connectionSilenceMinutes);
        EXPECT_EQ(options.radioSilenceMinutes, c.expected.radioSilenceMinutes);
        EXPECT_EQ(options.sound, c.expected.sound);
        const std::string after = test::readFile(path);
        for (const char* key : {"DoppelSek=", "StilleVerbindungMin=", "StilleFunkMin=", "Ton="}) {
            EXPECT_NE(after.find(key), std::string::npos) << after;
        }
        if (std::string(c.name) == "display section stays") {
            EXPECT_NE(after.find("Namen=0"), std::string::npos) << after;
        }
    }
}

TEST(LeitwerkIni, TimeLimitOfCommands) {
    const std::pair<const char*, int> cases[] = {
        {nullptr, 60}, {"[Alarmierung]\nBefehlSek=5\n", 5}, {"[Alarmierung]\nBefehlSek=0\n", 0}};
    for (const auto& [before, expected] : cases) {
        SCOPED_TRACE(before == nullptr ? "no file" : before);
        test::TempDir dir;
        const std::string path = dir.file(kLeitwerkIniName);
        if (before != nullptr) {
            std::ofstream(path, std::ios::binary) << before;
        }
        AlertOptions options;
        EXPECT_EQ(loadAlertOptions(dir.path().string(), options), "");
        EXPECT_EQ(options.commandSeconds, expected);
        EXPECT_NE(test::readFile(path).find("BefehlSek="), std::string::npos);
    }
}

TEST(LeitwerkIni, UnwritableFolderKeepsTheDefaultsAndSaysSo) {
    test::TempDir dir;
    DisplayOptions options;
    // A file where the folder should be: nothing can be written there, not even as root.
    std::ofstream(dir.file("kein-ordner")) << "x";
    const std::string message = loadDisplayOptions(dir.file("kein-ordner"), options);
    EXPECT_NE(message.find("leitwerk.ini kann nicht geschrieben werden"), std::string::npos)
        << message;
    EXPECT_TRUE(options.names);
    EXPECT_TRUE(options.statusTexts);
}

}  // namespace
}  // namespace lw
