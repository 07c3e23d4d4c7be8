#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace lw {

// Readable failure output for the parsed values.
void PrintTo(const SettingsFileValues& v, std::ostream* os) {
    *os << "{ip=\"" << v.ip << "\" port=\"" << v.port << "\" user=\"" << v.user << "\" pw=\""
        << v.passwordInFile << "\" autostart=" << v.autostart << " minimized=" << v.minimized
        << " save=" << v.save << " filters=" << v.zvei << v.fms << v.pocsag << " id=\""
        << v.remoteControlId << "\"}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The file as it is saved for C:\Alarm, server 127.0.0.1:9333, user wache1, autostart on,
// minimized off, logging on, ZVEI and FMS on, POCSAG off, remote control 6512.
const std::string kExampleFile =
    "C:\\Alarm\\TELNET.INI 12.03.2011/18:05:12\r\n"
    "127.0.0.1           //IP-Adr. Server\r\n"
    "9333                //Port FUNKWART\r\n"
    "wache1              //User\r\n"
    "                    //Passwort\r\n"
    "1                   //autom. Start (0=nein)\r\n"
    "0                   //minimiert (0=nein)\r\n"
    "1                   //speichern (0=nein)\r\n"
    "110                 //ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)\r\n"
    "6512                //Fernsteuerung FMS-Kennung\r\n";

SettingsToWrite exampleSettings() {
    SettingsToWrite s;
    s.appDir = "C:\\Alarm";
    s.stamp = "12.03.2011/18:05:12";
    s.ip = "127.0.0.1";
    s.port = "9333";
    s.user = "wache1";
    s.autostartChecked = true;
    s.minimizedChecked = false;
    s.saveFlag = 1;
    s.zveiFilter = 1;
    s.fmsFilter = 1;
    s.pocsagFilter = 0;
    s.remoteControlId = "6512";
    return s;
}

SettingsFileValues exampleValues() {
    SettingsFileValues v;
    v.ip = "127.0.0.1";
    v.port = "9333";
    v.user = "wache1";
    v.autostart = true;
    v.save = 1;
    v.zvei = 1;
    v.fms = 1;
    v.remoteControlId = "6512";
    return v;
}

std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// ---- formatting ----

TEST(FormatSettingsFile, WritesTheExampleFileByteForByte) {
    EXPECT_EQ(formatSettingsFile(exampleSettings()), kExampleFile);
}

struct FormatCase {
    const char* name;
    void (*change)(SettingsToWrite&);
    std::size_t line;  // 1-based
    std::string expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatLine : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatLine, LaysOutTheLine) {
    SettingsToWrite s = exampleSettings();
    GetParam().change(s);
    const auto lines = splitCrLf(formatSettingsFile(s));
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
    SettingsFileValues expected;
};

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
                      v.zvei = 1;
                      v.pocsag = 1;
                  })},
        ParseCase{"RemoteControlIdTrimmed",
                  kExampleFile.substr(0, kExampleFile.rfind("6512")) + "  65 1  x          //F\r\n",
                  with([](SettingsFileValues& v) {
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
    std::optional<std::string> expected;
};

void PrintTo(const PasswordLineCase& c, std::ostream* os) {
    *os << c.name;
}

class PasswordLine : public ::testing::TestWithParam<PasswordLineCase> {};

TEST_P(PasswordLine, IsLineFiveAsItStands) {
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

    SettingsFileValues expected;
    expected.ip = s.ip;
    expected.port = s.port;
    expected.user = s.user;
    expected.minimized = 1;
    expected.fms = 1;
    expected.pocsag = 1;
    expected.remoteControlId = s.remoteControlId;
    EXPECT_EQ(v, expected);
}

TEST(ParseSettingsFile, OverLongValuesComeBackCutAndLaterLinesStayIntact) {
    SettingsToWrite s = exampleSettings();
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
    std::mt19937 random(20100924);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 600);
    std::uniform_int_distribution<int> chance(0, 9);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : bytes) {
            // Line ends and digits more often than chance, so that all lines are reached.
            const int pick = chance(random);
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
    const auto start = std::chrono::steady_clock::now();
    const SettingsFileValues v = parseSettingsFile(GetParam().bytes);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
    EXPECT_LE(v.ip.size(), 15u);
}

const std::size_t kTenMegabytes = 10u * 1024u * 1024u;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLargeFile,
    ::testing::Values(LargeCase{"OneHugeLine", std::string(kTenMegabytes, 'x')},
                      LargeCase{"HugeTailAfterTenLines",
                                kExampleFile + std::string(kTenMegabytes, '\n')},
                      LargeCase{"OnlyLineEnds", std::string(kTenMegabytes, '\r')},
                      LargeCase{"NulBytes", std::string(kTenMegabytes, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reading and writing the file ----

class SettingsFileOnDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lw-settings.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = (m_dir / "telnet.ini").string();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_dir, ignored);
    }

    static void put(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Names in the folder besides the settings file: temporary files must not be left over.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            if (entry.path().filename() != "telnet.ini") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    fs::path m_dir;
    std::string m_file;
};

TEST_F(SettingsFileOnDisk, MissingFileDoesNotExist) {
    bool exists = true;
    EXPECT_EQ(readSettingsFileBytes(m_file, exists), "");
    EXPECT_FALSE(exists);
    exists = true;
    EXPECT_EQ(readSettingsFileBytes((m_dir / "no-folder" / "telnet.ini").string(), exists), "");
    EXPECT_FALSE(exists);
}

TEST_F(SettingsFileOnDisk, ReadsEveryByteOfTheTenLines) {
    // Every byte value; LF and CR in it end the first two lines, "\r\n" the third.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const std::string tenLines = all + "\r\n4\r\n5\r\n6\n7\r8\r\n9\r\n10\r\n";
    put(m_file, tenLines + "11\r\n");
    bool exists = false;
    EXPECT_EQ(readSettingsFileBytes(m_file, exists), tenLines);
    EXPECT_TRUE(exists);
}

TEST_F(SettingsFileOnDisk, ReadsTheTenLinesOfAHugeFileQuickly) {
    put(m_file, kExampleFile + std::string(kTenMegabytes, 'z'));
    bool exists = false;
    const auto start = std::chrono::steady_clock::now();
    const std::string bytes = readSettingsFileBytes(m_file, exists);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(exists);
    EXPECT_EQ(bytes, kExampleFile);
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

// The example file with the line ends given and one line made long by bytes behind its
// comment, which leaves every value as it was.
std::string exampleWithLongLine(std::size_t lineIndex, std::size_t length, const std::string& end,
                                std::size_t cutTo = std::string::npos) {
    std::string out;
    const auto lines = splitCrLf(kExampleFile);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i == lineIndex) {
            line.resize(length, 'x');
            line.resize(std::min(length, cutTo));
        }
        out += line + end;
    }
    return out;
}

struct LongLineCase {
    const char* name;
    std::size_t lineIndex;  // 0-based
    std::size_t length;
    std::string end;
};

void PrintTo(const LongLineCase& c, std::ostream* os) {
    *os << c.name;
}

class LongLineOnDisk : public SettingsFileOnDisk,
                       public ::testing::WithParamInterface<LongLineCase> {};

// A long line is cut, and the lines after it (autostart, logging, filters) are still read.
TEST_P(LongLineOnDisk, IsCutAndTheLinesAfterItAreRead) {
    const LongLineCase& c = GetParam();
    put(m_file, exampleWithLongLine(c.lineIndex, c.length, c.end));
    bool exists = false;
    const std::string bytes = readSettingsFileBytes(m_file, exists);
    EXPECT_EQ(bytes, exampleWithLongLine(c.lineIndex, c.length, c.end, kSettingsLineReadLimit));
    EXPECT_EQ(parseSettingsFile(bytes), exampleValues());
}

const std::size_t kSeventyKilobytes = 70u * 1024u;

INSTANTIATE_TEST_SUITE_P(
    Cases, LongLineOnDisk,
    ::testing::Values(LongLineCase{"HeaderCrLf", 0, kSeventyKilobytes, "\r\n"},
                      LongLineCase{"UserCrLf", 3, kSeventyKilobytes, "\r\n"},
                      LongLineCase{"UserLf", 3, kSeventyKilobytes, "\n"},
                      LongLineCase{"UserCr", 3, kSeventyKilobytes, "\r"},
                      LongLineCase{"PasswordLineTenMegabytes", 4, kTenMegabytes, "\r\n"},
                      LongLineCase{"LastLineCr", 9, kSeventyKilobytes, "\r"},
                      LongLineCase{"JustAtTheLimit", 3, kSettingsLineReadLimit, "\r\n"},
                      LongLineCase{"OneOverTheLimit", 3, kSettingsLineReadLimit + 1, "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// However long the first line, its CR LF stays one line end, also where reading cuts the
// line or takes the next piece of the file between CR and LF.
TEST_F(SettingsFileOnDisk, CrLfIsOneLineEndAtAnyLength) {
    std::vector<std::size_t> lengths;
    for (const std::size_t around :
         {kSettingsLineReadLimit, 2 * kSettingsLineReadLimit, std::size_t{16 * 1024},
          std::size_t{32 * 1024}, std::size_t{64 * 1024}, std::size_t{128 * 1024}}) {
        for (std::size_t length = around - 3; length <= around + 2; ++length) {
            lengths.push_back(length);
        }
    }
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        put(m_file, exampleWithLongLine(0, length, "\r\n"));
        bool exists = false;
        const std::string bytes = readSettingsFileBytes(m_file, exists);
        ASSERT_EQ(bytes, exampleWithLongLine(0, length, "\r\n", kSettingsLineReadLimit));
    }
}

TEST_F(SettingsFileOnDisk, FolderInPlaceOfTheFileIsReportedNotTakenAsMissing) {
    fs::create_directory(m_file);
    bool exists = false;
    try {
        readSettingsFileBytes(m_file, exists);
        FAIL() << "no error for a folder named telnet.ini";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("kann nicht gelesen werden"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(exists) << "a missing file would start the first-run question";
}

TEST_F(SettingsFileOnDisk, FileWithoutReadPermissionIsReported) {
    put(m_file, kExampleFile);
    fs::permissions(m_file, fs::perms::none);
    if (::access(m_file.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user (root) reads the file despite its permissions";
    }
    bool exists = false;
    EXPECT_THROW(readSettingsFileBytes(m_file, exists), std::runtime_error);
    EXPECT_TRUE(exists);
}

TEST_F(SettingsFileOnDisk, WriteCreatesAndThenReplacesTheFile) {
    writeSettingsFileBytes(m_file, kExampleFile);
    EXPECT_EQ(get(m_file), kExampleFile);
    writeSettingsFileBytes(m_file, "neu\r\n");
    EXPECT_EQ(get(m_file), "neu\r\n");
    EXPECT_TRUE(strayFiles().empty());
}

// A save killed between writing its temporary file and the rename leaves that file behind;
// the next save clears it away.
TEST_F(SettingsFileOnDisk, LeftOverOfAKilledWriteIsRemovedByTheNextWrite) {
    put(m_file, kExampleFile);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit kills the writer in the middle of its write, as a kill would.
        const rlimit small{100, 100};
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        try {
            writeSettingsFileBytes(m_file, kExampleFile + kExampleFile);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "writer was not killed";
    ASSERT_EQ(strayFiles().size(), 1u) << "the killed write left no temporary file";
    EXPECT_EQ(get(m_file), kExampleFile);

    writeSettingsFileBytes(m_file, "neu\r\n");
    EXPECT_EQ(get(m_file), "neu\r\n");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

// Only leftovers of writes that are over go: not other files, not those of a process that
// may be writing right now.
TEST_F(SettingsFileOnDisk, WriteRemovesOnlyLeftOverTemporaryFiles) {
    const std::string gone = std::to_string(std::numeric_limits<pid_t>::max());  // no process
    const std::string own = std::to_string(::getpid());
    const std::vector<std::string> removed = {
        ".telnet.ini." + gone + ".0.tmp",
        ".telnet.ini." + own + ".17.tmp",
    };
    std::vector<std::string> kept = {
        ".telnet.ini.1.0.tmp",  // pid 1 runs
        ".telnet.ini." + gone + ".tmp",
        ".telnet.ini." + gone + ".x.tmp",
        ".telnet.ini.-5.0.tmp",
        ".telnet.ini." + gone + ".0.tmp.bak",
        ".telnet.ini.99999999999999999999.0.tmp",
        ".andere.ini." + gone + ".0.tmp",
        "telnet.ini." + gone + ".0.tmp",
        "telnet.ini.bak",
        "AW.dat",
    };
    for (const std::string& name : removed) {
        put((m_dir / name).string(), "alt");
    }
    for (const std::string& name : kept) {
        put((m_dir / name).string(), "alt");
    }
    const std::string folderName = ".telnet.ini." + gone + ".1.tmp";
    fs::create_directory(m_dir / folderName);
    kept.push_back(folderName);

    writeSettingsFileBytes(m_file, kExampleFile);

    std::vector<std::string> left = strayFiles();
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(get(m_file), kExampleFile);
}

TEST_F(SettingsFileOnDisk, WriteKeepsRestrictedPermissions) {
    put(m_file, kExampleFile);
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
    writeSettingsFileBytes(m_file, "neu\r\n");
    EXPECT_EQ(fs::status(m_file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// A write that breaks off in the middle (here: the file size limit, as a full disk would)
// leaves the old file whole and no temporary file behind.
TEST_F(SettingsFileOnDisk, FailedWriteLeavesTheOldFileIntact) {
    put(m_file, kExampleFile);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    bool threw = false;
    try {
        writeSettingsFileBytes(m_file, std::string(kExampleFile) + kExampleFile);
    } catch (const std::runtime_error& e) {
        threw = true;
        EXPECT_NE(std::string(e.what()).find("kann nicht gespeichert werden"), std::string::npos)
            << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(get(m_file), kExampleFile);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(SettingsFileOnDisk, FailedWriteIntoReadOnlyFolderLeavesTheOldFileIntact) {
    put(m_file, kExampleFile);
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(m_dir.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user (root) writes into the folder despite its permissions; "
                        "FailedWriteLeavesTheOldFileIntact covers the broken-off write";
    }
    EXPECT_THROW(writeSettingsFileBytes(m_file, "neu\r\n"), std::runtime_error);
    EXPECT_EQ(get(m_file), kExampleFile);
}

TEST_F(SettingsFileOnDisk, FolderInPlaceOfTheFileIsNotReplaced) {
    fs::create_directories(fs::path(m_file) / "inhalt");
    EXPECT_THROW(writeSettingsFileBytes(m_file, kExampleFile), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(fs::path(m_file) / "inhalt"));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(SettingsFileOnDisk, MissingFolderIsReported) {
    EXPECT_THROW(writeSettingsFileBytes((m_dir / "fehlt" / "telnet.ini").string(), "x"),
                 std::runtime_error);
}

}  // namespace
}  // namespace lw
