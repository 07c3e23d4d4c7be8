// Reading and replacing telnet.ini on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings_file_on_disk.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST_F(SettingsFileOnDisk, MissingFileDoesNotExist) {
    const Result<std::optional<std::string>> missing = readSettingsFileBytes(m_file);
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, std::nullopt);
    const Result<std::optional<std::string>> noFolder =
        readSettingsFileBytes((m_dir / "no-folder" / "telnet.ini").string());
    ASSERT_TRUE(noFolder.ok());
    EXPECT_EQ(*noFolder, std::nullopt);
}

TEST_F(SettingsFileOnDisk, ReadsEveryByteOfTheTenLines) {
    // Every byte value; LF and CR in it end the first two lines, "\r\n" the third.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    const std::string tenLines = all + "\r\n4\r\n5\r\n6\n7\r8\r\n9\r\n10\r\n";
    put(m_file, tenLines + "11\r\n");
    EXPECT_EQ(readSettingsFileBytes(m_file).value(), tenLines);
}

TEST_F(SettingsFileOnDisk, ReadsTheTenLinesOfAHugeFileQuickly) {
    put(m_file, kExampleFile + std::string(kTenMegabytes, 'z'));
    const auto start = std::chrono::steady_clock::now();
    const Result<std::optional<std::string>> bytes = readSettingsFileBytes(m_file);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, kExampleFile);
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
    const std::string bytes = readSettingsFileBytes(m_file).value().value();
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
        const std::string bytes = readSettingsFileBytes(m_file).value().value();
        ASSERT_EQ(bytes, exampleWithLongLine(0, length, "\r\n", kSettingsLineReadLimit));
    }
}

TEST_F(SettingsFileOnDisk, FolderInPlaceOfTheFileIsReportedNotTakenAsMissing) {
    fs::create_directory(m_file);
    // Neither a missing file (that would start the first-run question) nor an empty one.
    const Result<std::optional<std::string>> bytes = readSettingsFileBytes(m_file);
    ASSERT_FALSE(bytes.ok()) << "no error for a folder named telnet.ini";
    EXPECT_NE(bytes.error().find("kann nicht gelesen werden"), std::string::npos) << bytes.error();
}

TEST_F(SettingsFileOnDisk, WriteCreatesAndThenReplacesTheFile) {
    ASSERT_TRUE(writeSettingsFileBytes(m_file, kExampleFile).ok());
    EXPECT_EQ(get(m_file), kExampleFile);
    ASSERT_TRUE(writeSettingsFileBytes(m_file, "neu\r\n").ok());
    EXPECT_EQ(get(m_file), "neu\r\n");
    EXPECT_TRUE(strayFiles().empty());
}

// A save killed before its rename leaves its temporary file, "telnet.ini." and six letters,
// behind; later saves clear such leftovers away once they are a minute old. Nothing else goes:
// not other files, and not a younger leftover, which may be the save of another client in the
// same folder, under way.
TEST_F(SettingsFileOnDisk, WriteRemovesOnlyStaleLeftOversOfItsOwnSaves) {
    const std::vector<std::string> removed = {
        "telnet.ini.AbCdEf",
        "telnet.ini.zzzzzz",
        "telnet.ini.QWERTY",
    };
    std::vector<std::string> kept = {
        "telnet.ini.AbC1Ef",      // a digit
        "telnet.ini.AbCdE",       // five letters
        "telnet.ini.AbCdEfG",     // seven
        "telnet.ini.AbCd-f",      //
        "telnet.ini.AbCdEf.bak",  //
        "telnet.ini.bak",         //
        "telnet.iniXAbCdEf",      // no dot
        ".telnet.ini.AbCdEf",     //
        "xtelnet.ini.AbCdEf",     //
        "andere.ini.AbCdEf",      // another file's save
        "AW.dat",
    };
    for (const std::string& name : removed) {
        put((m_dir / name).string(), "alt");
        age(m_dir / name, std::chrono::minutes(2));
    }
    for (const std::string& name : kept) {
        put((m_dir / name).string(), "alt");
        age(m_dir / name, std::chrono::minutes(2));
    }
    const std::string folderName = "telnet.ini.MnOpQr";
    fs::create_directory(m_dir / folderName);
    age(m_dir / folderName, std::chrono::minutes(2));
    kept.push_back(folderName);
    const std::string young = "telnet.ini.GhIjKl";
    put((m_dir / young).string(), "alt");
    age(m_dir / young, std::chrono::seconds(10));
    kept.push_back(young);

    ASSERT_TRUE(writeSettingsFileBytes(m_file, kExampleFile).ok());

    std::vector<std::string> left = strayFiles();
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(get(m_file), kExampleFile);
}

TEST_F(SettingsFileOnDisk, FolderInPlaceOfTheFileIsNotReplaced) {
    fs::create_directories(fs::path(m_file) / "inhalt");
    EXPECT_FALSE(writeSettingsFileBytes(m_file, kExampleFile).ok());
    EXPECT_TRUE(fs::is_directory(fs::path(m_file) / "inhalt"));
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(SettingsFileOnDisk, MissingFolderIsReported) {
    const Result<> written = writeSettingsFileBytes((m_dir / "fehlt" / "telnet.ini").string(), "x");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("kann nicht gespeichert werden"), std::string::npos)
        << written.error();
}

}  // namespace
}  // namespace lw
