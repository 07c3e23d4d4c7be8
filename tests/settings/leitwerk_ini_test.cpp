// leitwerk.ini: defaults written where missing, the user's values read, every value that is
// not valid reported once with what applies instead, nothing else in the file lost.
#include "settings/leitwerk_ini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_dir.h"

namespace lw {
namespace {

// Each test gives loadLeitwerkIni a temporary folder, in most cases with a leitwerk.ini of known
// text, and checks the values that come back and often the file afterwards. With the default
// access a load also adds missing keys to the file, so one call covers reading and writing. Values
// that are not valid come back in problems and a failed write in unwritable; neither stops the
// load, and the remaining values still apply. loadFrom writes the text first, or no file for a
// null pointer, and the folder must outlive any later look at the file.
LeitwerkIni loadFrom(const test::TempDir& dir, const char* before) {
    if (before != nullptr) {
        // Binary mode keeps CR LF and UTF-8 as given. The stream is a temporary, so it is flushed
        // and closed at the end of this statement, before the load opens the file.
        std::ofstream(dir.file(kLeitwerkIniName), std::ios::binary) << before;
    }
    return loadLeitwerkIni(dir.path().string());
}

TEST(LeitwerkIni, SwitchesTakeTheUsualWordsForYesAndNo) {
    struct Case {
        const char* value;
        bool expected;
    };
    // Upper and lower case do not matter and blanks around the word are dropped: "JA" and " true "
    // both read as yes, " 0 " as no.
    const Case cases[] = {{"1", true},      {"ja", true},  {"JA", true},    {"True", true},
                          {" true ", true}, {"0", false},  {"nein", false}, {"Nein", false},
                          {"FALSE", false}, {" 0 ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        test::TempDir dir;
        // The same word goes into switches of three sections, so one row shows that they all
        // follow the same rule, TLS included, although TLS treats a wrong word differently.
        const std::string ini = std::string("[Anzeige]\nNamen=") + c.value +
                                "\nStatustext=" + c.value + "\n[Alarmierung]\nTon=" + c.value +
                                "\n[MQTT]\nTLS=" + c.value + "\n";
        const LeitwerkIni read = loadFrom(dir, ini.c_str());
        EXPECT_EQ(read.display.names, c.expected);
        EXPECT_EQ(read.display.statusTexts, c.expected);
        EXPECT_EQ(read.alerts.sound, c.expected);
        EXPECT_EQ(read.mqtt.tls, c.expected);
        EXPECT_FALSE(read.mqtt.tlsUnclear);
        EXPECT_EQ(read.problems, std::vector<std::string>());
    }
}

TEST(LeitwerkIni, MissingKeysAreWrittenAndOtherLinesStay) {
    // The null pointer stands for no file. The second text has one of the known keys, the third
    // only a section the program does not know, which must stay.
    const char* cases[] = {nullptr, "[Anzeige]\nNamen=0\n", "[Eigenes]\nNotiz=bleibt\n"};
    for (const char* before : cases) {
        SCOPED_TRACE(before == nullptr ? "no file" : before);
        test::TempDir dir;
        const LeitwerkIni read = loadFrom(dir, before);
        EXPECT_EQ(read.problems, std::vector<std::string>());
        // An empty text means that the missing keys could be written.
        EXPECT_EQ(read.unwritable, "");
        EXPECT_EQ(read.alerts.repeatSeconds, 10);
        EXPECT_EQ(read.alerts.connectionSilenceMinutes, 5);
        EXPECT_EQ(read.alerts.radioSilenceMinutes, 0);
        EXPECT_TRUE(read.alerts.sound);
        EXPECT_TRUE(read.display.statusTexts);
        const std::string after = test::readFile(dir.file(kLeitwerkIniName));
        // Only the start of Namen= is looked for, because its value differs between the cases: 0
        // from the user in one, the default in the others.
        for (const char* key : {"[Anzeige]", "Namen=", "Statustext=", "[Alarmierung]",
                                "DoppelSek=10", "StilleVerbindungMin=5", "StilleFunkMin=0", "Ton=1",
                                "[MQTT]", "Port=1883", "[Verlauf]", "Tage=0"}) {
            EXPECT_NE(after.find(key), std::string::npos) << key << "\n" << after;
        }
        if (before != nullptr) {
            // The old text must be found as one piece, so new keys may go before or after it but
            // not between its lines.
            EXPECT_NE(after.find(before), std::string::npos) << after;
        }
    }
}

// A settings folder that is only read (the service's /etc/leitwerk): the file stays byte for
// byte as it was, or absent, and the values and defaults apply all the same.
TEST(LeitwerkIni, ReadOnlyAccessWritesNothing) {
    const char* cases[] = {nullptr, "[Alarmierung]\nDoppelSek=30\n"};
    for (const char* before : cases) {
        SCOPED_TRACE(before == nullptr ? "no file" : before);
        test::TempDir dir;
        if (before != nullptr) {
            std::ofstream(dir.file(kLeitwerkIniName), std::ios::binary) << before;
        }
        // The access is passed explicitly here, as loadFrom would use the default one, which
        // writes.
        const LeitwerkIni read = loadLeitwerkIni(dir.path().string(), IniAccess::ReadOnly);
        EXPECT_EQ(read.unwritable, "");
        EXPECT_EQ(read.problems, std::vector<std::string>());
        // 30 comes from the user's line and 10 is the default, so reading works the same without
        // the right to write.
        EXPECT_EQ(read.alerts.repeatSeconds, before == nullptr ? 10 : 30);
        EXPECT_EQ(read.alerts.connectionSilenceMinutes, 5);
        if (before == nullptr) {
            // Defaults that apply are no reason to create the file.
            EXPECT_FALSE(std::filesystem::exists(dir.file(kLeitwerkIniName)));
        } else {
            EXPECT_EQ(test::readFile(dir.file(kLeitwerkIniName)), before);
        }
    }
}

TEST(LeitwerkIni, InvalidValuesAreReportedOnceAndTheDefaultApplies) {
    struct Case {
        const char* ini;
        const char* problem;
    };
    // Each row breaks one key, at or near its limits where it has any: 3601 is one above the
    // highest DoppelSek, 0 one below the lowest Warteschlange. A key with nothing behind the
    // equals sign counts as invalid, unlike a missing key, which gets its default without a
    // report.
    const Case cases[] = {
        {"[Alarmierung]\nDoppelSek=-5\n",
         "leitwerk.ini [Alarmierung] DoppelSek=-5 ist ungültig (0 bis 3600), es gilt 10"},
        {"[Alarmierung]\nDoppelSek=3601\n",
         "leitwerk.ini [Alarmierung] DoppelSek=3601 ist ungültig (0 bis 3600), es gilt 10"},
        {"[Alarmierung]\nDoppelSek=\n",
         "leitwerk.ini [Alarmierung] DoppelSek= ist ungültig (0 bis 3600), es gilt 10"},
        {"[Alarmierung]\nStilleVerbindungMin=zehn\n",
         "leitwerk.ini [Alarmierung] StilleVerbindungMin=zehn ist ungültig (0 bis 1440), es "
         "gilt 5"},
        {"[Alarmierung]\nStilleFunkMin=2.5\n",
         "leitwerk.ini [Alarmierung] StilleFunkMin=2.5 ist ungültig (0 bis 10080), es gilt 0"},
        {"[Alarmierung]\nTon=laut\n",
         "leitwerk.ini [Alarmierung] Ton=laut ist ungültig (0 oder 1, ja oder nein), es gilt 1"},
        {"[Anzeige]\nNamen=vielleicht\n",
         "leitwerk.ini [Anzeige] Namen=vielleicht ist ungültig (0 oder 1, ja oder nein), es "
         "gilt 1"},
        {"[MQTT]\nPort=99999\n",
         "leitwerk.ini [MQTT] Port=99999 ist ungültig (1 bis 65535), es gilt 1883"},
        {"[MQTT]\nWarteschlange=0\n",
         "leitwerk.ini [MQTT] Warteschlange=0 ist ungültig (1 bis 100000000), es gilt 100000"},
        {"[Verlauf]\nTage=-1\n",
         "leitwerk.ini [Verlauf] Tage=-1 ist ungültig (0 bis 3660), es gilt 0"},
        // A comma makes a list in Qt's INI format; a line end in the value never reaches a log.
        {"[MQTT]\nPort=1,5\n",
         "leitwerk.ini [MQTT] Port=1,5 ist ungültig (1 bis 65535), es gilt 1883"},
        {"[MQTT]\nPort=\"1\\nFalsche Zeile\"\n",
         "leitwerk.ini [MQTT] Port=1 Falsche Zeile ist ungültig (1 bis 65535), es gilt 1883"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        test::TempDir dir;
        const LeitwerkIni read = loadFrom(dir, c.ini);
        // Comparing the whole list also proves that there is no second report, neither for the
        // same key nor for one that was missing.
        EXPECT_EQ(read.problems, std::vector<std::string>{c.problem});
        // The temporary folder lives until the end of this statement, so it still exists while the
        // load runs in it. The defaults are taken from a load without a file, not repeated here as
        // numbers.
        const LeitwerkIni defaults = loadFrom(test::TempDir(), nullptr);
        // All these fields are compared in every row, not only the one the row breaks, so a bad
        // value may not disturb its neighbours either.
        EXPECT_EQ(read.alerts.repeatSeconds, defaults.alerts.repeatSeconds);
        EXPECT_EQ(read.alerts.connectionSilenceMinutes, defaults.alerts.connectionSilenceMinutes);
        EXPECT_EQ(read.alerts.radioSilenceMinutes, defaults.alerts.radioSilenceMinutes);
        EXPECT_EQ(read.alerts.sound, defaults.alerts.sound);
        EXPECT_EQ(read.display.names, defaults.display.names);
        EXPECT_EQ(read.mqtt.port, defaults.mqtt.port);
        EXPECT_EQ(read.mqtt.queueLimit, defaults.mqtt.queueLimit);
        EXPECT_EQ(read.historyDays, defaults.historyDays);
    }
}

TEST(LeitwerkIni, DaysTheHistoryKeeps) {
    // Without a file the history setting is 0, the same number the file then gets as Tage=0.
    const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"[Verlauf]\nTage=30\n", 30}};
    for (const auto& [before, expected] : cases) {
        SCOPED_TRACE(before == nullptr ? "no file" : before);
        test::TempDir dir;
        EXPECT_EQ(loadFrom(dir, before).historyDays, expected);
    }
}

TEST(LeitwerkIni, TimeLimitOfCommands) {
    // BefehlSek=0 is a valid value of its own and must come back as 0; it is neither reported nor
    // replaced by the default of 60.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 60}, {"[Alarmierung]\nBefehlSek=5\n", 5}, {"[Alarmierung]\nBefehlSek=0\n", 0}};
    for (const auto& [before, expected] : cases) {
        SCOPED_TRACE(before == nullptr ? "no file" : before);
        test::TempDir dir;
        const std::string path = dir.file(kLeitwerkIniName);
        if (before != nullptr) {
            std::ofstream(path, std::ios::binary) << before;
        }
        const LeitwerkIni read = loadLeitwerkIni(dir.path().string());
        EXPECT_EQ(read.problems, std::vector<std::string>());
        EXPECT_EQ(read.alerts.commandSeconds, expected);
        // The key must be in the file in all three cases, once as the added default and twice as
        // the user's own line.
        EXPECT_NE(test::readFile(path).find("BefehlSek="), std::string::npos);
    }
}

TEST(LeitwerkIni, UnclearTlsStopsTheForwardingInsteadOfFallingBackToPlainText) {
    // None of these is a word the switches accept. The empty one matters most: TLS= with nothing
    // behind it is unclear, whereas a missing TLS key simply gets its default.
    for (const char* value : {"jaa", "2", "", "on"}) {
        SCOPED_TRACE(value);
        test::TempDir dir;
        const LeitwerkIni read =
            loadFrom(dir, (std::string("[MQTT]\nServer=broker.lan\nTLS=") + value + "\n").c_str());
        EXPECT_TRUE(read.mqtt.tlsUnclear);
        // ASSERT ends the test here if the list is empty, since the next check reads its first
        // element.
        ASSERT_EQ(read.problems.size(), 1U);
        // The message names no value that applies instead, as the messages for the other switches
        // do, because nothing is assumed for TLS.
        EXPECT_EQ(read.problems[0], std::string("leitwerk.ini [MQTT] TLS=") + value +
                                        " ist ungültig (0 oder 1, ja oder nein); die "
                                        "Weiterleitung an den MQTT-Broker startet nicht, bis TLS "
                                        "in leitwerk.ini richtig gesetzt ist (Alarme bleiben in "
                                        "der Warteschlange)");
    }
}

TEST(LeitwerkIni, UnwritableFileIsReportedOnceAndTheValuesApply) {
    test::TempDir dir;
    // A file where the folder should be: nothing can be written there, not even as root.
    std::ofstream(dir.file("kein-ordner")) << "x";
    const LeitwerkIni read = loadLeitwerkIni(dir.file("kein-ordner"));
    // Only this part of the message is looked for, so the test does not depend on what else the
    // text says.
    EXPECT_NE(read.unwritable.find("leitwerk.ini kann nicht geschrieben werden"), std::string::npos)
        << read.unwritable;
    // The failed write is told through unwritable alone and does not appear a second time among
    // the problems.
    EXPECT_EQ(read.problems, std::vector<std::string>());
    EXPECT_TRUE(read.display.names);
    EXPECT_EQ(read.alerts.repeatSeconds, 10);
    EXPECT_EQ(read.mqtt.port, 1883);
}

// The user's file as the user keeps it: comments, blank lines, an odd order, CR LF and UTF-8.
// The start reads it, adds each missing key with its comment into its section, and leaves
// every line of the user where it was; a second start changes nothing.
TEST(LeitwerkIni, TheUsersCommentsAndOrderSurviveTheMissingKeys) {
    // The first literal is split before the d, which as a hex digit would otherwise become part of
    // the escape. The text leaves out whole sections and single keys, so the load has to add both
    // kinds.
    const std::string before =
        "; Wache S\xC3\xBC"
        "d - bitte nicht l\xC3\xB6schen\r\n"
        "\r\n"
        "[MQTT]\r\n"
        "; der Broker im Keller\r\n"
        "Server = 10.0.0.5\r\n"
        "Port=8883\r\n"
        "\r\n"
        "# Anzeige: ohne Namen\r\n"
        "[Anzeige]\r\n"
        "Namen=nein\r\n"
        "\r\n"
        "[Alarmierung]\r\n"
        ";DoppelSek=30 (alt)\r\n"
        "DoppelSek=20\r\n";
    test::TempDir dir;
    const LeitwerkIni read = loadFrom(dir, before.c_str());
    EXPECT_EQ(read.unwritable, "");
    EXPECT_EQ(read.problems, std::vector<std::string>());
    // The blanks around the equals sign in the file do not become part of the value.
    EXPECT_EQ(read.mqtt.server, "10.0.0.5");
    EXPECT_EQ(read.mqtt.port, 8883);
    EXPECT_FALSE(read.display.names);
    // The value is 20, from the live line; the commented-out 30 above it is not read.
    EXPECT_EQ(read.alerts.repeatSeconds, 20);

    const std::string after = test::readFile(dir.file(kLeitwerkIniName));
    // Every line of the user, in order, among the lines now there.
    const auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        // The loop has no step of its own: at moves on only when a complete line has been taken.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << at;
            // Without this break, npos + 2 would wrap round to 1 and the loop would start over
            // near the front of the text for ever.
            if (end == std::string::npos) {
                break;
            }
            lines.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    };
    const std::vector<std::string> original = linesOf(before);
    const std::vector<std::string> now = linesOf(after);
    // One pass through the new lines, where found is the index of the user's line expected next.
    // Added lines do not match and are passed over. If a line was lost or moved, found stops at
    // it, which is how the failure message can name it.
    std::size_t found = 0;
    for (const std::string& line : now) {
        if (found < original.size() && line == original[found]) {
            ++found;
        }
    }
    EXPECT_EQ(found, original.size())
        << "lost or moved: " << original[std::min(found, original.size() - 1)] << "\n"
        << after;
    // linesOf splits only at CR LF, so a lone LF would hide inside a line; the equal counts rule
    // that out.
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'),
              std::count(after.begin(), after.end(), '\r'))
        << "every line ends in CR LF";
    // Each added key in its own section with its comment right above it; none of the user's
    // keys twice.
    const auto below = [&now](const std::string& line) {
        // Gives the line directly above the one asked for. If that line is missing or is the
        // first, the result is empty, so the comparison fails instead of reading outside the list.
        const auto at = std::find(now.begin(), now.end(), line);
        return at == now.end() || at == now.begin() ? std::string() : *(at - 1);
    };
    EXPECT_EQ(below("TLS=0"),
              "; Verbindung zum MQTT-Broker mit TLS verschl\xC3\xBCsseln (0 oder 1, "
              "ja oder nein, Vorgabe 0)");
    EXPECT_EQ(below("Statustext=1"),
              "; FMS-Status als Text (fms_status.csv) statt nur als Zahl anzeigen (0 oder 1, ja "
              "oder nein, Vorgabe 1)");
    // A line that is not there gets now.size(), behind all real lines. A missing TLS=0 or
    // Statustext=1 therefore fails the check that it comes before the next section.
    const auto position = [&now](const std::string& line) {
        return std::find(now.begin(), now.end(), line) - now.begin();
    };
    EXPECT_LT(position("Port=8883"), position("TLS=0"));
    // The comment above [Anzeige] belongs to that section, so the added key has to stay in front
    // of it, not merely in front of the header.
    EXPECT_LT(position("TLS=0"), position("# Anzeige: ohne Namen")) << "inside [MQTT]";
    EXPECT_LT(position("Statustext=1"), position("[Alarmierung]")) << "inside [Anzeige]";
    EXPECT_GT(position("Ton=1"), position("DoppelSek=20"));
    // A default may not be added beside a key the user has set: DoppelSek=20 and Port=8883 are the
    // only lines for these keys.
    EXPECT_EQ(std::count(now.begin(), now.end(), "DoppelSek=10"), 0);
    EXPECT_EQ(std::count(now.begin(), now.end(), "Port=1883"), 0);
    // Neither section is in the user's text, so each has to be created, and with one header
    // however many keys go into it.
    for (const char* section : {"[Verlauf]", "[Verbindung]"}) {
        EXPECT_EQ(std::count(now.begin(), now.end(), section), 1) << section;
    }

    // By now the file has all keys, so this load finds nothing to add. The byte comparison below
    // would show a key, comment or blank line added again.
    const LeitwerkIni again = loadLeitwerkIni(dir.path().string());
    EXPECT_EQ(again.unwritable, "");
    EXPECT_EQ(test::readFile(dir.file(kLeitwerkIniName)), after) << "the second start wrote";
}

}  // namespace
}  // namespace lw
