#include "core/output_path.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../support/memory_list.h"
#include "../support/temp_dir.h"

namespace lw {
namespace {

class OutputPathTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    ProgramState state;
    test::MemoryList list;
    OutputPath path{state, list, dir.file("AW.dat")};

    void show(const std::string& line) {
        state.OutputLine = line;
        path.ShowOutputLine();
    }
};

TEST_F(OutputPathTest, LogsEachLineWithCrLfInWindows1252WhenSaveFlagIsOne) {
    state.SaveFlag = 1;
    show("Einsatz \xFC\xDF");  // "ü" and "ß" as Windows-1252 bytes
    show("");
    state.OutputLine = "\r\n  Start";
    path.AppendToLog();

    EXPECT_EQ(test::readFile(dir.file("AW.dat")), "Einsatz \xFC\xDF\r\n\r\n\r\n  Start\r\n");
    EXPECT_EQ(list.entries, (std::vector<std::string>{"Einsatz \xFC\xDF", ""}));
    EXPECT_EQ(list.selected, 1);
}

TEST_F(OutputPathTest, OnlySaveFlagOneLogs) {
    for (int flag : {0, 2, -1}) {
        state.SaveFlag = flag;
        show("line");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("AW.dat")));
    EXPECT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.selected, 2);
}

TEST_F(OutputPathTest, RemovedLogIsCreatedAnew) {
    state.SaveFlag = 1;
    show("one");
    std::filesystem::remove(dir.file("AW.dat"));
    show("two");
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), "two\r\n");
}

TEST_F(OutputPathTest, FailingWriteRaisesAfterTheListEntry) {
    OutputPath unwritable(state, list, dir.file("missing-folder/AW.dat"));
    state.SaveFlag = 1;
    state.OutputLine = "SK2: 12-345";
    EXPECT_THROW(unwritable.ShowOutputLine(), LogWriteError);
    EXPECT_EQ(list.entries, std::vector<std::string>{"SK2: 12-345"});
    EXPECT_EQ(list.selected, 0);
}

TEST_F(OutputPathTest, FullDeviceLeavesNoPartialLine) {
    const std::string link = dir.file("AW.dat");
    std::filesystem::create_symlink("/dev/full", link);
    state.SaveFlag = 1;
    EXPECT_THROW(show("SK2: 12-345"), LogWriteError);
}

// A write cut short (here by the file size limit, as by a disk that fills up mid-line) names
// its real cause, not whatever an earlier call left in errno, and takes back what got in.
TEST(AppendLineToFile, ShortWriteNamesItsCauseAndLeavesNoPartOfTheLine) {
    test::TempDir dir;
    const std::string path = dir.file("AW.dat");
    std::ofstream(path, std::ios::binary) << "alt\r\n";
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 5 + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        appendLineToFile(path, "SK2: 12-345                 13.12.2026 - 08:15:00");
    } catch (const LogWriteError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(test::readFile(path), "alt\r\n");
}

}  // namespace
}  // namespace lw
