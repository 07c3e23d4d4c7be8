// leitwerk.ini that is no plain file, made with POSIX calls: never opened (a FIFO would wait
// for a writer for ever), refused with the file's name, defaults used.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/finished_within.h"
#include "../support/temp_dir.h"
#include "settings/leitwerk_ini.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kRefused =
    "leitwerk.ini ist keine normale Datei und wird nicht verwendet; es gelten die Vorgaben";

TEST(LeitwerkIniFifo, EveryReaderRefusesItKeepsItsDefaultsAndWritesNothing) {
    const test::TempDir dir;
    const std::string folder = dir.path().string();
    ASSERT_EQ(::mkfifo(dir.file(kLeitwerkIniName).c_str(), 0600), 0);

    const auto read = test::finishedWithin([folder] { return loadLeitwerkIni(folder); }, 5s);
    ASSERT_TRUE(read) << "leitwerk.ini: the reader waits on the FIFO";
    EXPECT_EQ(read->problems, std::vector<std::string>{kRefused});
    EXPECT_TRUE(read->display.names);
    EXPECT_EQ(read->alerts.repeatSeconds, AlertOptions{}.repeatSeconds);
    EXPECT_FALSE(read->mqtt.enabled());

    EXPECT_TRUE(fs::is_fifo(dir.file(kLeitwerkIniName))) << "replaced by a written file";
}

}  // namespace
}  // namespace lw
