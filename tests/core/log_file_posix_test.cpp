// Cases of the log writer that need POSIX means to make a write fail half-way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/log_file.h"
#include "output_path_fixture.h"

namespace lw {
namespace {

using test::OutputPathTest;

TEST_F(OutputPathTest, FullDeviceLeavesNoPartialLine) {
    const std::string link = dir.file("AW.dat");
    std::filesystem::create_symlink("/dev/full", link);
    state.SaveFlag = 1;
    EXPECT_THROW(show("SK2: 12-345"), LogWriteError);
}

// A write cut short (here by the file size limit, as by a disk that fills up mid-line) names
// its real cause, not whatever an earlier call left in errno, and takes back what got in of
// the line it cut; the lines before it stay.
TEST(AppendLinesToFile, ShortWriteNamesItsCauseAndLeavesNoPartOfALine) {
    test::TempDir dir;
    const std::string path = dir.file("AW.dat");
    std::ofstream(path, std::ios::binary) << "alt\r\n";
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 5 + 5 + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        appendLinesToFile(path, {"erst", "SK2: 12-345                 13.12.2026 - 08:15:00"});
    } catch (const LogWriteError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(message.rfind("Kann nicht schreiben: " + path + ": ", 0), 0u) << message;
    EXPECT_EQ(test::readFile(path), "alt\r\nerst\r\n");
}

// A device that takes nothing has no size to go back to; the cause is still named.
TEST(AppendLinesToFile, FullDeviceNamesTheFullDevice) {
    test::TempDir dir;
    const std::string link = dir.file("AW.dat");
    std::filesystem::create_symlink("/dev/full", link);
    std::string message;
    try {
        appendLinesToFile(link, {"SK2: 12-345"});
    } catch (const LogWriteError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Kann nicht schreiben: " + link + ": " + std::strerror(ENOSPC));
}

}  // namespace
}  // namespace lw
