// The name files are kept in step while the program runs: edited in place, replaced the way
// editors save, added and removed, each reaches the tables without a restart.
#include "names/name_files_watch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "../support/temp_dir.h"

namespace lw {
namespace {

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class NameFilesWatchTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::shared_ptr<const NameTables> latest;
    NameFilesWatch watch{dir.path().string(),
                         [this](std::shared_ptr<const NameTables> t) { latest = std::move(t); }};

    std::optional<std::string> zvei() const { return latest->zvei.find("12345"); }
    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
    // Starts the watch and waits for the first tables, read beside this thread.
    bool started() {
        watch.start();
        return waitFor([&] { return latest != nullptr; });
    }
};

TEST_F(NameFilesWatchTest, EveryKindOfChangeReachesTheTables) {
    write(dir.file("zvei.csv"), "zvei,description\n12345,Alt\n");
    ASSERT_TRUE(started());
    ASSERT_EQ(zvei(), "Alt");

    write(dir.file("zvei.csv"), "zvei,description\n12345,Neu\n");
    EXPECT_TRUE(waitFor([&] { return zvei() == "Neu"; })) << "edited in place";

    write(dir.file("zvei.tmp"), "zvei,description\n12345,Ersetzt\n");
    std::filesystem::rename(dir.file("zvei.tmp"), dir.file("zvei.csv"));
    EXPECT_TRUE(waitFor([&] { return zvei() == "Ersetzt"; })) << "replaced by a rename";

    write(dir.file("zvei.csv"), "zvei,description\n12345,Wieder beobachtet\n");
    EXPECT_TRUE(waitFor([&] { return zvei() == "Wieder beobachtet"; }))
        << "the replaced file is watched again";

    write(dir.file("fms.csv"), "fms,description\n6542ABCD,HLF 20\n");
    EXPECT_TRUE(waitFor([&] { return latest->fms.find("6542abcd") == "HLF 20"; })) << "added";

    std::filesystem::remove(dir.file("zvei.csv"));
    EXPECT_TRUE(waitFor([&] { return !zvei(); })) << "removed";
}

TEST_F(NameFilesWatchTest, BadRowIsReportedAndTheOthersUsed) {
    ASSERT_TRUE(started());
    write(dir.file("poc.csv"), "ric,description\n12a4567,Falsch\n1234567,Richtig\n");
    ASSERT_TRUE(waitFor([&] { return latest->pocsag.find("1234567").has_value(); }));
    ASSERT_EQ(latest->problems.size(), 1u);
    EXPECT_EQ(latest->problems.front().rfind("poc.csv Zeile 2: ", 0), 0u)
        << latest->problems.front();
}

// Unrelated files of the folder (telnet.ini saved, AW.dat growing) read nothing anew.
TEST_F(NameFilesWatchTest, OtherFilesOfTheFolderChangeNothing) {
    write(dir.file("zvei.csv"), "zvei,description\n12345,Alt\n");
    ASSERT_TRUE(started());
    const auto first = latest;
    write(dir.file("telnet.tmp"), "x");
    std::filesystem::rename(dir.file("telnet.tmp"), dir.file("telnet.ini"));
    QTest::qWait(500);
    EXPECT_EQ(latest, first);
}

// The first reading happens beside the thread that starts it: start() returns at once.
TEST_F(NameFilesWatchTest, FirstTablesArriveAfterStartReturns) {
    write(dir.file("zvei.csv"), "zvei,description\n12345,Alt\n");
    watch.start();
    EXPECT_EQ(latest, nullptr) << "read in the thread that started the watch";
    ASSERT_TRUE(waitFor([&] { return latest != nullptr; }));
    EXPECT_EQ(zvei(), "Alt");
}

}  // namespace
}  // namespace lw
