/*
 * Checks the text of telnet.ini in memory, without touching the disk: what a save writes, what a
 * load reads back, and how line five, the password line, is carried along as raw text. The format
 * tests change the example settings and compare one line of the result, while the parse tests
 * compare the complete set of values, so a field that changes by mistake fails them too. Later
 * tests send the formatter's output through the parser, where values longer than their columns
 * come back shortened. The last ones feed the parser random bytes and huge inputs.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "settings_file_examples.h"

namespace lw {
namespace {

using namespace std::string_literals;
using namespace test;

// ---- formatting ----

TEST(FormatSettingsFile, WritesTheExampleFileByteForByte) {
    EXPECT_EQ(formatSettingsFile(exampleSettings()), kExampleFile);
}

// A change to the example settings and the line it should produce. Whatever the change leaves
// alone keeps its value from exampleSettings().
struct FormatCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what a case
    // needs has to stand inside its lambda.
    void (*change)(SettingsToWrite&);
    std::size_t line;  // 1-based
    std::string expected;
};

// GoogleTest finds this overload through the argument type and prints the case name in its
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatLine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLine, LaysOutTheLine) {
    SettingsToWrite s = exampleSettings();
    GetParam().change(s);
    const auto lines = splitCrLf(formatSettingsFile(s));
    // ASSERT rather than EXPECT, because the next statement indexes into the vector: with too few
    // lines the test must end here instead of reading past the end.
    ASSERT_EQ(lines.size(), 10u) << "every save writes exactly ten lines";
    EXPECT_EQ(lines[GetParam().line - 1], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatLine,
    ::testing::Values(
        FormatCase{"ValueOf15Chars", [](SettingsToWrite& s) { s.user = "abcdefghijklmno"; }, 4,
                   "abcdefghijklmno     //User"},
        FormatCase{"ValueOfExactly20Chars",
                   [](SettingsToWrite& s) { s.user = "abcdefghijklmnopqrst"; }, 4,
                   "abcdefghijklmnopqrst//User"},
        FormatCase{"ValueLongerThan20WrittenWhole",
                   [](SettingsToWrite& s) { s.user = "abcdefghijklmnopqrstuvw"; }, 4,
                   "abcdefghijklmnopqrstuvw//User"},
        FormatCase{"BlanksTrimmedAtEndsKeptInside",
                   [](SettingsToWrite& s) { s.user = "  Wache 1  "; }, 4,
                   "Wache 1             //User"},
        FormatCase{"EmptyValue", [](SettingsToWrite& s) { s.ip = ""; }, 2,
                   "                    //IP-Adr. Server"},
        FormatCase{"EightBitTextKept",
                   [](SettingsToWrite& s) {
                       // The literal is split because a hex escape takes in all hex digits that
                       // follow; written in one piece, the d would become part of \xFC.
                       s.user =
                           "Wache S\xFC"
                           "d";
                   },
                   4,
                   "Wache S\xFC"
                   "d           //User"},
        FormatCase{"LineBreakInValueBecomesBlank",
                   [](SettingsToWrite& s) { s.user = "a\r\nb\rc\nd"; }, 4,
                   "a  b c d            //User"},
        FormatCase{"LineBreakInFolderDoesNotAddALine",
                   [](SettingsToWrite& s) { s.appDir = "/opt/a\nb"; }, 1,
                   "/opt/a b\\TELNET.INI 12.03.2011/18:05:12"},
        FormatCase{"LineBreakInIdBecomesBlank",
                   [](SettingsToWrite& s) { s.remoteControlId = "65\r\n12"; }, 10,
                   "65  12              //Fernsteuerung FMS-Kennung"},
        FormatCase{"PasswordLineEmptyUnlessKept", [](SettingsToWrite&) {}, 5,
                   "                    //Passwort"},
        FormatCase{"KeptPasswordLineWrittenAsItStood",
                   [](SettingsToWrite& s) { s.keptPasswordLine = "  alt pw\xFC//Passwort  x"; }, 5,
                   "  alt pw\xFC//Passwort  x"},
        FormatCase{"KeptEmptyPasswordLineStaysEmpty",
                   [](SettingsToWrite& s) { s.keptPasswordLine = ""; }, 5, ""},
        FormatCase{"LineBreakInKeptPasswordLineBecomesBlank",
                   [](SettingsToWrite& s) { s.keptPasswordLine = "a\r\nb"; }, 5, "a  b"},
        FormatCase{"AllOptionsOff",
                   [](SettingsToWrite& s) {
                       s.autostartChecked = false;
                       s.saveFlag = 0;
                   },
                   6, "0                   //autom. Start (0=nein)"},
        FormatCase{"MinimizedOn", [](SettingsToWrite& s) { s.minimizedChecked = true; }, 7,
                   "1                   //minimiert (0=nein)"},
        FormatCase{"SaveFlagOff", [](SettingsToWrite& s) { s.saveFlag = 0; }, 8,
                   "0                   //speichern (0=nein)"},
        FormatCase{"SaveFlagOtherThanOneIsOff", [](SettingsToWrite& s) { s.saveFlag = 7; }, 8,
                   "0                   //speichern (0=nein)"},
        FormatCase{"FilterFlagsOtherThanOneAreOff",
                   [](SettingsToWrite& s) {
                       // Just the value 1 is written as 1. Here 2 and -1 both become 0 and the
                       // third flag stays on, which gives "001".
                       s.zveiFilter = 2;
                       s.fmsFilter = -1;
                       s.pocsagFilter = 1;
                   },
                   9, "001                 //ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)"},
        FormatCase{"EmptyRemoteControlId", [](SettingsToWrite& s) { s.remoteControlId = ""; }, 10,
                   "                    //Fernsteuerung FMS-Kennung"},
        FormatCase{"RemoteControlIdOfEightChars",
                   [](SettingsToWrite& s) { s.remoteControlId = "12345678"; }, 10,
                   "12345678            //Fernsteuerung FMS-Kennung"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- parsing ----

struct ParseCase {
    const char* name;
    std::string bytes;
    // Compared as a whole, so fields a case does not mention must still have their defaults after
    // parsing.
    SettingsFileValues expected;
};

// Builds expected values inside the table: starts from the defaults and applies the change. Cases
// based on the example file first overwrite v with exampleValues() and then adjust the one field
// that differs.
SettingsFileValues with(void (*change)(SettingsFileValues&)) {
    SettingsFileValues v;
    change(v);
    return v;
}

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseFile : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFile, ReadsTheValues) {
    EXPECT_EQ(parseSettingsFile(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFile,
    ::testing::Values(
        ParseCase{"ExampleFile", kExampleFile, exampleValues()}, ParseCase{"EmptyFile", "", {}},
        ParseCase{"OnlyHeader", "C:\\Alarm\\TELNET.INI x\r\n", {}},
        ParseCase{"ThreeLines", "h\r\n10.0.0.1            //x\r\n9333\r\n",
                  with([](SettingsFileValues& v) {
                      v.ip = "10.0.0.1";
                      v.port = "9333";
                  })},
        ParseCase{"NineLinesMeanNoRemoteControl",
                  kExampleFile.substr(0, kExampleFile.rfind("6512")),
                  with([](SettingsFileValues& v) {
                      // The input is the example cut off where its last "6512" begins, so it ends
                      // right after line nine and the id must come back empty.
                      v = exampleValues();
                      v.remoteControlId.clear();
                  })},
        ParseCase{"EleventhLineAndBeyondIgnored", kExampleFile + "99\r\nxyz\r\n\r\n",
                  exampleValues()},
        ParseCase{"LastLineWithoutLineEnd", kExampleFile.substr(0, kExampleFile.size() - 2),
                  exampleValues()},
        ParseCase{"LoneLfLineEnds", "h\n1.2.3.4\n\n\n\n1\n", with([](SettingsFileValues& v) {
                      v.ip = "1.2.3.4";
                      v.autostart = true;
                  })},
        ParseCase{"LoneCrLineEnds", "h\r1.2.3.4\r\r\r\r1\r", with([](SettingsFileValues& v) {
                      v.ip = "1.2.3.4";
                      v.autostart = true;
                  })},
        ParseCase{"LfCrIsTwoLineEnds", "h\n\r1.2.3.4\r\n",
                  with([](SettingsFileValues& v) { v.port = "1.2.3.4"; })},
        ParseCase{"User15CharsKept", "h\r\n\r\n\r\nabcdefghijklmno     //User\r\n",
                  with([](SettingsFileValues& v) { v.user = "abcdefghijklmno"; })},
        ParseCase{"User16CharsCutTo15", "h\r\n\r\n\r\nabcdefghijklmnop    //User\r\n",
                  with([](SettingsFileValues& v) { v.user = "abcdefghijklmno"; })},
        ParseCase{"InnerBlanksKept", "h\r\n\r\n\r\n  Wache 1      x\r\n",
                  with([](SettingsFileValues& v) { v.user = "Wache 1"; })},
        ParseCase{"PasswordInLine5Read", "h\r\n\r\n\r\n\r\ngeheim \xFC            //Passwort\r\n",
                  with([](SettingsFileValues& v) { v.passwordInFile = "geheim \xFC"; })},
        ParseCase{"AutostartOnlyForDigitOneInColumnOne", "h\r\n\r\n\r\n\r\n\r\n 1\r\n", {}},
        ParseCase{"DigitsOtherThanOneKeptAsValues", "h\r\n\r\n\r\n\r\n\r\n2\r\n7\r\n9\r\n385\r\n",
                  with([](SettingsFileValues& v) {
                      v.minimized = 7;
                      v.save = 9;
                      v.zvei = 3;
                      v.fms = 8;
                      v.pocsag = 5;
                  })},
        ParseCase{"Filters101", "h\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n101                 //Z\r\n",
                  with([](SettingsFileValues& v) {
                      v.zvei = 1;
                      v.pocsag = 1;
                  })},
        ParseCase{"FiltersOnlyOneDigit", "h\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n",
                  with([](SettingsFileValues& v) { v.zvei = 1; })},
        ParseCase{"NonDigitsCountAsZero", "h\r\n\r\n\r\n\r\n\r\nx\r\n-1\r\n \r\n1a1\r\n",
                  with([](SettingsFileValues& v) {
                      // One column makes one number: "-1" counts as 0 because its first column is
                      // the minus sign, and "1a1" gives 1, 0, 1.
                      v.zvei = 1;
                      v.pocsag = 1;
                  })},
        ParseCase{"RemoteControlIdTrimmed",
                  kExampleFile.substr(0, kExampleFile.rfind("6512")) + "  65 1  x          //F\r\n",
                  with([](SettingsFileValues& v) {
                      // The id has 8 columns: two blanks, "65 1" and two more blanks fill them, so
                      // the x in column 9 is gone before trimming.
                      v = exampleValues();
                      v.remoteControlId = "65 1";
                  })},
        ParseCase{"RemoteControlIdCutTo8",
                  kExampleFile.substr(0, kExampleFile.rfind("6512")) + "123456789//F\r\n",
                  with([](SettingsFileValues& v) {
                      v = exampleValues();
                      v.remoteControlId = "12345678";
                  })},
        ParseCase{"NulBytesAreOrdinaryCharacters", "\0\r\n1\0.2\r\n\0\0\r\n\r\n\r\n\0\r\n"s,
                  with([](SettingsFileValues& v) {
                      v.ip = "1\0.2"s;
                      v.port = "\0\0"s;
                  })},
        ParseCase{"Line1HasNoEffect", "127.0.0.1 1 1 111\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PasswordLineCase {
    const char* name;
    std::string bytes;
    // No value means the file has no line five, while an empty string means the line is there with
    // nothing in it. A save treats the two differently.
    std::optional<std::string> expected;
};

void PrintTo(const PasswordLineCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordLine : public ::testing::TestWithParam<PasswordLineCase> {};

TEST_P(PasswordLine, IsLineFiveAsItStands) {
    // Unlike passwordInFile from the parser, this is the raw line with blanks, comment and any
    // length, so that it can be written back unchanged.
    EXPECT_EQ(passwordLineOf(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordLine,
    ::testing::Values(
        PasswordLineCase{"SavedWithoutPassword", kExampleFile, "                    //Passwort"},
        PasswordLineCase{"OlderFileWithPassword", "h\r\n\r\n\r\n\r\n geheim//Passwort  \r\n1\r\n",
                         " geheim//Passwort  "},
        PasswordLineCase{"EmptyLine5", "h\r\n\r\n\r\n\r\n\r\n1\r\n", ""},
        PasswordLineCase{"Line5WithoutLineEnd", "h\r\n\r\n\r\n\r\ngeheim", "geheim"},
        PasswordLineCase{"LoneLfAndCrLineEnds", "h\n\r\r\n\ngeheim\r1\n", "geheim"},
        PasswordLineCase{"FourLines", "h\r\n\r\n\r\n\r\n", std::nullopt},
        PasswordLineCase{"EmptyFile", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// What a save writes when the password could not be put elsewhere: new settings, and line 5
// still carrying the old password for the next start.
TEST(PasswordLine, KeptLineCarriesTheOldPasswordIntoTheNewFile) {
    const std::string old =
        "C:\\Alarm\\TELNET.INI 01.01.2010/00:00:00\n10.0.0.1\n1\nalt\n"
        "altes-pw            //Passwort\n0\n";
    SettingsToWrite s = exampleSettings();
    s.keptPasswordLine = passwordLineOf(old);
    SettingsFileValues expected = exampleValues();
    // The single difference from the example values: the password comes from the old file and all
    // other values from the new settings.
    expected.passwordInFile = "altes-pw";
    EXPECT_EQ(parseSettingsFile(formatSettingsFile(s)), expected);
}

TEST(ParseSettingsFile, SavedValuesComeBackAfterReload) {
    SettingsToWrite s = exampleSettings();
    s.ip = "192.168.100.200";
    s.port = "65535";
    s.user =
        "Wache S\xFC"
        "d 1234";  // 15 characters with an 8-bit one
    s.minimizedChecked = true;
    s.autostartChecked = false;
    s.saveFlag = 0;
    s.zveiFilter = 0;
    s.pocsagFilter = 1;
    s.remoteControlId = "12345678";

    const SettingsFileValues v = parseSettingsFile(formatSettingsFile(s));

    // Starts from the defaults, so autostart, save and the first filter, switched off above, are
    // expected as false and 0. The password stays empty too: the first 15 columns of its line are
    // blanks, and the comment begins beyond them.
    SettingsFileValues expected;
    expected.ip = s.ip;
    expected.port = s.port;
    expected.user = s.user;
    expected.minimized = 1;
    // Not set above: this flag is on in exampleSettings().
    expected.fms = 1;
    expected.pocsag = 1;
    expected.remoteControlId = s.remoteControlId;
    EXPECT_EQ(v, expected);
}

TEST(ParseSettingsFile, OverLongValuesComeBackCutAndLaterLinesStayIntact) {
    SettingsToWrite s = exampleSettings();
    // The writer puts down all 26 letters and the reader takes the first 15. The surplus stays on
    // its own line, so the lines below keep their numbers.
    s.user = "abcdefghijklmnopqrstuvwxyz";
    s.ip = "1234567890123456";
    s.remoteControlId = "123456789";
    SettingsFileValues expected = exampleValues();
    expected.user = "abcdefghijklmno";
    expected.ip = "123456789012345";
    expected.remoteControlId = "12345678";
    EXPECT_EQ(parseSettingsFile(formatSettingsFile(s)), expected);
}

// Whatever the bytes, the result stays within the shape of the file: no text longer than its
// columns, no numeric value outside 0..9.
TEST(ParseSettingsFile, ArbitraryBytesGiveValuesWithinTheirColumns) {
    // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(20100924);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    std::uniform_int_distribution<int> chance(0, 9);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : bytes) {
            // Line ends and digits more often than chance, so that all lines are reached.
            const int pick = chance(random);
            // LF, CR and the digit 1 are each forced in one of ten draws. An input of 300 bytes
            // thus has about 60 line ends, while purely random bytes would bring two or three and
            // seldom reach line nine.
            c = pick == 0   ? '\n'
                : pick == 1 ? '\r'
                : pick == 2 ? '1'
                            : static_cast<char>(byte(random));
        }
        const SettingsFileValues v = parseSettingsFile(bytes);
        for (const std::string* text : {&v.ip, &v.port, &v.user, &v.passwordInFile}) {
            ASSERT_LE(text->size(), 15u);
        }
        ASSERT_LE(v.remoteControlId.size(), 8u);
        // Autostart is missing here because it is a bool and has no range to check.
        for (int value : {v.minimized, v.save, v.zvei, v.fms, v.pocsag}) {
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 9);
        }
    }
}

struct LargeCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseLargeFile : public ::testing::TestWithParam<LargeCase> {};

// Work ends with the tenth line; a huge file must not make the start slow.
TEST_P(ParseLargeFile, IsQuick) {
    // The input was built beforehand as the test parameter, so the time covers the parsing alone.
    const auto start = std::chrono::steady_clock::now();
    const SettingsFileValues v = parseSettingsFile(GetParam().bytes);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_LE(v.ip.size(), 15u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLargeFile,
    ::testing::Values(LargeCase{"OneHugeLine", std::string(kTenMegabytes, 'x')},
                      LargeCase{"HugeTailAfterTenLines",
                                kExampleFile + std::string(kTenMegabytes, '\n')},
                      LargeCase{"OnlyLineEnds", std::string(kTenMegabytes, '\r')},
                      LargeCase{"NulBytes", std::string(kTenMegabytes, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
