// The writer beside the event thread: a reader that stalls or fails costs lines, counted and
// told, never the caller's time; lines go out whole; the end never waits for a stuck reader.
#include "headless/console_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lw {
namespace {

using namespace std::chrono_literals;

// A reader the test holds up and lets go, and what it got, piece by piece.
struct Reader {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    bool failing = false;
    int entered = 0;
    std::vector<std::string> pieces;

    void hold() {
        const std::lock_guard lock(mutex);
        open = false;
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
    bool waitEntered(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return entered >= count; });
    }
    std::string text() {
        const std::lock_guard lock(mutex);
        std::string all;
        for (const std::string& piece : pieces) {
            all += piece;
        }
        return all;
    }
};

// Holds the reader: a writer left behind may still use it after the test.
ConsoleWriter::Sink sinkOf(const std::shared_ptr<Reader>& reader) {
    return [reader](std::string_view bytes) -> std::size_t {
        std::unique_lock lock(reader->mutex);
        ++reader->entered;
        reader->changed.notify_all();
        reader->changed.wait(lock, [&] { return reader->open; });
        if (reader->failing) {
            return 0;
        }
        reader->pieces.emplace_back(bytes);
        return bytes.size();
    };
}

std::string notice(std::size_t missing) {
    return std::to_string(missing) + " Zeilen konnten nicht ausgegeben werden\n";
}

TEST(ConsoleWriter, StalledReaderCostsCountedLinesAndTheNextLineTellsHowMany) {
    auto reader = std::make_shared<Reader>();
    ConsoleWriter writer(sinkOf(reader), notice, 100);
    reader->hold();
    writer.write("eins\n");
    ASSERT_TRUE(reader->waitEntered(1));
    // 95 bytes of room beside the line being written: ten lines of nine bytes fit.
    const auto before = std::chrono::steady_clock::now();
    std::string kept;
    for (int i = 10; i < 22; ++i) {
        const std::string line = "zeile-" + std::to_string(i) + "\n";
        writer.write(line);
        if (i < 20) {
            kept += line;
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the caller waited";
    reader->release();
    // Once the reader takes again, the gap is told behind what was kept, without waiting for
    // another line.
    ASSERT_TRUE(writer.waitWritten(5s));
    EXPECT_EQ(reader->text(), "eins\n" + kept + "2 Zeilen konnten nicht ausgegeben werden\n");
    writer.write("weiter\n");
    ASSERT_TRUE(writer.waitWritten(5s));
    EXPECT_EQ(reader->text(),
              "eins\n" + kept + "2 Zeilen konnten nicht ausgegeben werden\nweiter\n");
}

// Lines that come while the reader is held and there is room again go behind the notice.
TEST(ConsoleWriter, LinesAfterTheGapFollowTheNotice) {
    auto reader = std::make_shared<Reader>();
    ConsoleWriter writer(sinkOf(reader), notice, 100);
    reader->hold();
    writer.write("erst\n");
    ASSERT_TRUE(reader->waitEntered(1));
    writer.write(std::string(99, 'x') + "\n");  // more than the room left
    writer.write("danach\n");
    reader->release();
    ASSERT_TRUE(writer.waitWritten(5s));
    EXPECT_EQ(reader->text(), "erst\n1 Zeilen konnten nicht ausgegeben werden\ndanach\n");
}

// A reader that has gone takes nothing: its lines count as missing and are told as soon as
// writing works again, at the latest at the end.
TEST(ConsoleWriter, FailedWritesAreCountedAndToldAtTheEnd) {
    auto reader = std::make_shared<Reader>();
    reader->failing = true;
    ConsoleWriter writer(sinkOf(reader), notice);
    writer.write("a\nb\n");
    writer.write("c\n");
    ASSERT_TRUE(writer.waitWritten(5s));
    {
        const std::lock_guard lock(reader->mutex);
        reader->failing = false;
    }
    EXPECT_TRUE(writer.finish(5s));
    EXPECT_EQ(reader->text(), "3 Zeilen konnten nicht ausgegeben werden\n");
}

// Each write to the reader holds whole lines, at most one piece's worth unless a line alone is
// longer, and together they are exactly the lines handed over, in order.
TEST(ConsoleWriter, PiecesHoldWholeLines) {
    auto reader = std::make_shared<Reader>();
    ConsoleWriter writer(sinkOf(reader), notice);
    reader->hold();
    writer.write("erst\n");
    ASSERT_TRUE(reader->waitEntered(1));
    std::string lines;
    for (int i = 0; i < 3000; ++i) {
        lines += std::string(static_cast<std::size_t>(i % 97), 'x') + std::to_string(i) + "\n";
    }
    lines += std::string(ConsoleWriter::kPieceBytes + 10, 'L') + "\n";
    writer.write(lines);
    reader->release();
    ASSERT_TRUE(writer.waitWritten(5s));
    EXPECT_EQ(reader->text(), "erst\n" + lines);
    for (const std::string& piece : reader->pieces) {
        EXPECT_EQ(piece.back(), '\n');
        if (piece.find('\n') != piece.size() - 1) {
            EXPECT_LE(piece.size(), ConsoleWriter::kPieceBytes);
        }
    }
}

// A reader that never takes anything does not keep the end waiting beyond its limit.
TEST(ConsoleWriter, EndLeavesAStuckReaderBehind) {
    auto reader = std::make_shared<Reader>();
    reader->hold();
    const auto before = std::chrono::steady_clock::now();
    {
        ConsoleWriter writer(sinkOf(reader), notice);
        writer.write("niemand liest\n");
        ASSERT_TRUE(reader->waitEntered(1));
        EXPECT_FALSE(writer.finish(200ms));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    // The writer left behind ends once its reader lets go.
    reader->release();
}

}  // namespace
}  // namespace lw
