// Reading and replacing telnet.ini where POSIX means make it fail: permissions, the file size
// limit, a killed process, a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings_file_on_disk.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST_F(SettingsFileOnDisk, FileWithoutReadPermissionIsReported) {
    put(m_file, kExampleFile);
    fs::permissions(m_file, fs::perms::none);
    if (::access(m_file.c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user (root) reads the file despite its permissions";
    }
    EXPECT_FALSE(readSettingsFileBytes(m_file).ok());
}

// A FIFO in place of the file would block a read until someone writes to it.
TEST_F(SettingsFileOnDisk, FifoInPlaceOfTheFileIsReportedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0644), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readSettingsFileBytes(m_file).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A save killed in the middle of its write leaves the old file whole. Its temporary file is
// unnamed where the system offers that (Linux, most file systems) and vanishes with the
// process; elsewhere it stays behind as "telnet.ini." and six letters, and a save a minute
// later clears it away.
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
        static_cast<void>(writeSettingsFileBytes(m_file, kExampleFile + kExampleFile));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "writer was not killed";
    const std::vector<std::string> left = strayFiles();
    ASSERT_LE(left.size(), 1u);
    for (const std::string& name : left) {
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(telnet\.ini\.[A-Za-z]{6})"))) << name;
        age(m_dir / name, std::chrono::minutes(2));
    }
    EXPECT_EQ(get(m_file), kExampleFile);

    ASSERT_TRUE(writeSettingsFileBytes(m_file, "neu\r\n").ok());
    EXPECT_EQ(get(m_file), "neu\r\n");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

#ifdef __linux__
// The cleanup knows the names a save gives its temporary files: every name a save makes beside
// the file, planted as a stale leftover, is cleared away by the next save.
TEST_F(SettingsFileOnDisk, NamesASaveMakesBesideTheFileAreTheOnesLaterSavesClear) {
    put(m_file, kExampleFile);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, m_dir.c_str(), IN_CREATE | IN_MOVED_FROM), 0);
    ASSERT_TRUE(writeSettingsFileBytes(m_file, "neu\r\n").ok());
    std::set<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n = 0; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            if (event.len > 0 && std::string(name) != "telnet.ini") {
                names.insert(name);
            }
            at += sizeof event + event.len;
        }
    }
    ::close(watch);
    ASSERT_FALSE(names.empty()) << "the save made no name beside the file";
    for (const std::string& name : names) {
        put((m_dir / name).string(), "alt");
        age(m_dir / name, std::chrono::minutes(2));
    }
    ASSERT_TRUE(writeSettingsFileBytes(m_file, kExampleFile).ok());
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}
#endif

// Only plain files go: a link with a leftover's name may point anywhere.
TEST_F(SettingsFileOnDisk, LinkNamedLikeALeftOverIsLeftAlone) {
    const fs::path target = m_dir / "ziel.txt";
    put(target.string(), "bleibt");
    age(target, std::chrono::minutes(2));
    fs::create_symlink(target, m_dir / "telnet.ini.StUvWx");
    ASSERT_TRUE(writeSettingsFileBytes(m_file, kExampleFile).ok());
    EXPECT_TRUE(fs::is_symlink(m_dir / "telnet.ini.StUvWx"));
    EXPECT_EQ(get(target.string()), "bleibt");
}

TEST_F(SettingsFileOnDisk, WriteKeepsRestrictedPermissions) {
    put(m_file, kExampleFile);
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeSettingsFileBytes(m_file, "neu\r\n").ok());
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

    const Result<> written =
        writeSettingsFileBytes(m_file, std::string(kExampleFile) + kExampleFile);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().find("kann nicht gespeichert werden"), std::string::npos)
        << written.error();
    // The cause in German, not a mere "unknown error" nor the system's English.
    EXPECT_NE(written.error().find("(Datei zu groß)"), std::string::npos) << written.error();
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
    EXPECT_FALSE(writeSettingsFileBytes(m_file, "neu\r\n").ok());
    EXPECT_EQ(get(m_file), kExampleFile);
}

}  // namespace
}  // namespace lw
