// Name files that are no regular file, made with POSIX calls: a FIFO would keep a reader
// waiting for a writer for ever, a device might never end. They are refused, never opened.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "../support/finished_within.h"
#include "../support/temp_dir.h"
#include "names/name_files.h"
#include "names/name_tables.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;

// A unix socket bound at path; closed again once bound, the socket file stays.
void bindSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_EQ(bound, 0) << path;
}

struct NotRegularCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

TEST(NameFilesNotRegular, EachKindIsRefusedWithItsNameAndTheOtherFilesAreUsed) {
    const NotRegularCase cases[] = {
        {"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"LinkToADevice", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"Socket", bindSocket},
    };
    for (const NotRegularCase& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir dir;
        c.make(dir.path() / "zvei.csv");
        c.make(dir.path() / "fms_status.csv");
        { std::ofstream(dir.path() / "fms.csv") << "fms,description\n65421234,HLF\n"; }
        const std::optional<NameTables> tables =
            test::finishedWithin([&dir] { return loadNameTables(dir.path()); }, 5s);
        ASSERT_TRUE(tables) << "the loader waits on the file";
        EXPECT_THAT(tables->problems,
                    ElementsAre("zvei.csv ist keine normale Datei und wird nicht verwendet",
                                "fms_status.csv ist keine normale Datei und wird nicht verwendet"));
        EXPECT_EQ(tables->fms.find("65421234"), "HLF");
        EXPECT_EQ(tables->statusTexts.text('F', '0'), "Statusabfrage");
    }
}

}  // namespace
}  // namespace lw
