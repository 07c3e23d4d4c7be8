/*
 * Runs appendLinesToFile against real files in scratch folders, once for successful appends and
 * once for paths that cannot be written. Both groups are tables of cases fed to one parameterised
 * test each. The success cases compare the complete file with the expected bytes, so a changed
 * line end or an altered earlier byte shows up. The failure cases compare the complete message and
 * then look at what stands at the path.
 */
#include "core/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace lw {
namespace {

using namespace std::string_literals;

struct AppendCase {
    const char* name;
    std::string before;  // the file's content; "-" for no file
    std::vector<std::string> lines;
    std::string after;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AppendCase. Without it a failing case would be printed as raw bytes or not readably.
void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << c.name;
}

class AppendLinesToFileCases : public ::testing::TestWithParam<AppendCase> {};

// Line by line or all in one call, the file ends the same.
TEST_P(AppendLinesToFileCases, AddsEachLineWholeBehindWhatStands) {
    const AppendCase& c = GetParam();
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "in one call" : "line by line");
        // A new folder for each pass; otherwise the second pass would append behind the output of
        // the first.
        test::TempDir dir;
        const std::string path = dir.file("AW.dat");
        // An empty text still creates a file of zero bytes, so "EmptyLine" starts from an existing
        // file and "-" from none.
        if (c.before != "-") {
            // The temporary stream closes at the end of this statement, so the content is on file
            // before the append starts.
            std::ofstream(path, std::ios::binary) << c.before;
        }
        if (together) {
            EXPECT_TRUE(appendLinesToFile(path, c.lines).ok());
        } else {
            for (const std::string& line : c.lines) {
                EXPECT_TRUE(appendLinesToFile(path, {line}).ok());
            }
        }
        EXPECT_EQ(test::readFile(path), c.after);
    }
}

// The names become part of the test names and may hold only letters, digits and underscores. The s
// suffix keeps the NUL byte: that line has five bytes, seven with CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendLinesToFileCases,
    ::testing::Values(
        AppendCase{"NoFileYet", "-", {"SK2: 12-345"}, "SK2: 12-345\r\n"},
        AppendCase{"BehindEarlierLines", "alt\r\n", {"neu"}, "alt\r\nneu\r\n"},
        // Whatever stands there is never touched, not even a last line without its end.
        AppendCase{"BehindAnUnendedLine", "alt", {"neu"}, "altneu\r\n"},
        AppendCase{"EmptyLine", "", {""}, "\r\n"},
        AppendCase{"SeveralInOrder", "-", {"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        AppendCase{"EightBitAndNulBytesKept", "-", {"S\xFC\xDF\0x"s}, "S\xFC\xDF\0x\r\n"s},
        AppendCase{"LongLine", "-", {std::string(100000, 'x')}, std::string(100000, 'x') + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const char* cause;
    // A plain function pointer, so the lambdas in the table cannot capture; the path comes in as
    // the argument.
    void (*prepare)(const std::string& path);
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AppendLinesToFileFailure : public ::testing::TestWithParam<FailureCase> {};

// The message names the file, the system's cause in German and the path, so that the user can
// act.
TEST_P(AppendLinesToFileFailure, NamesThePathAndTheCause) {
    const FailureCase& c = GetParam();
    test::TempDir dir;
    // "Ordner" is not created here, so a prepare that does nothing already gives the missing
    // folder.
    const std::string path = dir.file("Ordner/AW.dat");
    c.prepare(path);
    const LogAppendResult appended = appendLinesToFile(path, {"SK2: 12-345"});
    const std::string message = appended ? std::string() : appended.error().message;
    EXPECT_EQ(message,
              "AW.dat kann nicht geschrieben werden: " + std::string(c.cause) + " (" + path + ")");
    // Holds for both cases: nothing at the path, or still a folder.
    EXPECT_FALSE(std::filesystem::is_regular_file(path));
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendLinesToFileFailure,
                         ::testing::Values(FailureCase{"MissingFolder",
                                                       "Datei oder Ordner nicht vorhanden",
                                                       [](const std::string&) {}},
                                           FailureCase{"FolderInPlaceOfTheFile", "Ist ein Ordner",
                                                       [](const std::string& path) {
                                                           // Creates "Ordner" and, inside it, a folder named
                                                           // AW.dat.
                                                           std::filesystem::create_directories(
                                                               path);
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
