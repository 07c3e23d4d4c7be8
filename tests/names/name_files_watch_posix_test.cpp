// A FIFO that takes the place of a name file while the watch runs (made with POSIX calls):
// it is refused with its name instead of read, and the watch goes on and ends at once.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../support/temp_dir.h"
#include "names/name_files_watch.h"

namespace lw {
namespace {

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(NameFilesWatchFifo, FifoAppearingIsRefusedAndTheWatchGoesOnAndEndsAtOnce) {
    const test::TempDir dir;
    std::shared_ptr<const NameTables> latest;
    auto watch = std::make_unique<NameFilesWatch>(
        dir.path().string(), [&](std::shared_ptr<const NameTables> t) { latest = std::move(t); });
    write(dir.file("zvei.csv"), "zvei,description\n12345,Alt\n");
    watch->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return latest && latest->zvei.find("12345"); }, 5000));

    std::filesystem::remove(dir.file("zvei.csv"));
    ASSERT_EQ(::mkfifo(dir.file("zvei.csv").c_str(), 0600), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !latest->problems.empty(); }, 5000))
        << "no tables after the FIFO appeared";
    EXPECT_EQ(latest->problems, std::vector<std::string>{
                                    "zvei.csv ist keine normale Datei und wird nicht verwendet"});
    EXPECT_FALSE(latest->zvei.find("12345"));

    std::filesystem::remove(dir.file("zvei.csv"));
    write(dir.file("zvei.csv"), "zvei,description\n12345,Wieder da\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return latest->zvei.find("12345") == "Wieder da"; }, 5000));

    const auto before = std::chrono::steady_clock::now();
    watch.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
}  // namespace lw
