/*
 * Checks how an output line reaches the list on screen and the log file, and what happens when the
 * log cannot be written. The fixture's show() puts a line into the shared state and has the path
 * show it; the tests then compare the list in memory with the file on disk. Batches add an order
 * of calls: lines shown after beginBatch() reach the file only with endBatch(), which is also
 * where a failed write is raised.
 */
#include "core/output_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "output_path_fixture.h"

namespace lw {
namespace {

using test::OutputPathTest;

TEST_F(OutputPathTest, LogsEachLineWithCrLfInWindows1252WhenSaveFlagIsOne) {
    state.SaveFlag = 1;
    show("Einsatz \xFC\xDF");  // "ü" and "ß" as Windows-1252 bytes
    show("");
    // AppendToLog() called directly writes to the file but adds no list entry. The line's own
    // leading CR LF is kept, so it shows up as a blank line before "  Start".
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
    // The selection is a zero-based index and follows the newest entry, so three entries give 2.
    EXPECT_EQ(list.selected, 2);
}

TEST_F(OutputPathTest, RemovedLogIsCreatedAnew) {
    state.SaveFlag = 1;
    show("one");
    std::filesystem::remove(dir.file("AW.dat"));
    show("two");
    // Only "two" is there: the file has to be opened by its name again for this write, and the
    // earlier line is not repeated.
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), "two\r\n");
}

TEST_F(OutputPathTest, FailingWriteRaisesAfterTheListEntry) {
    OutputPath unwritable(state, list, dir.file("missing-folder/AW.dat"), appendLinesToFile);
    state.SaveFlag = 1;
    state.OutputLine = "SK2: 12-345";
    EXPECT_THROW(unwritable.ShowOutputLine(), LogWriteError);
    EXPECT_EQ(list.entries, std::vector<std::string>{"SK2: 12-345"});
    EXPECT_EQ(list.selected, 0);
}

// A batch shows each line at once and logs them all, in order, when it ends.
TEST_F(OutputPathTest, BatchLogsItsLinesTogetherAtTheEnd) {
    state.SaveFlag = 1;
    show("davor");
    path.beginBatch();
    show("eins");
    show("zwei");
    EXPECT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), "davor\r\n");
    path.endBatch();
    show("danach");
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), "davor\r\neins\r\nzwei\r\ndanach\r\n");
}

// In a batch as outside: only a line that would report its own failure reports it.
TEST_F(OutputPathTest, BatchReportsOnlyFailuresOfReportedLines) {
    OutputPath unwritable(state, list, dir.file("missing-folder/AW.dat"), appendLinesToFile);
    state.OutputLine = "SK1: 12345";
    for (const int save : {0, 1}) {
        SCOPED_TRACE(save);
        // With 0, AppendToLog() has nothing to log, so only logOnceMore() could fail, and that
        // must stay silent. With 1, the line from AppendToLog() makes endBatch() throw.
        state.SaveFlag = save;
        unwritable.beginBatch();
        unwritable.AppendToLog();
        unwritable.logOnceMore();
        if (save == 1) {
            EXPECT_THROW(unwritable.endBatch(), LogWriteError);
        } else {
            EXPECT_NO_THROW(unwritable.endBatch());
        }
    }
}

}  // namespace
}  // namespace lw
