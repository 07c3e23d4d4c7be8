// The queue on disk: order, acknowledgement, what a restart or a crash leaves, a torn last
// record, and a full queue.
#include "forward/disk_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

// Fills a DiskQueue in a temporary folder, takes and acknowledges messages, then opens another
// queue on the same folder or on a copy of it and compares what comes out. The struct gathers the
// queue's report lines beside it, so a test can check the messages and what was said about them.
// The pushed alarms and the expected lists are built from the same numbered payloads, so a loss, a
// repeat or a swap shows as a differing vector. Tests that alter a file the queue has written do
// so after its scope has ended, or on a copy.
struct Queue {
    explicit Queue(const fs::path& folder, std::size_t limit = 1000)
        : queue(folder.string(), limit,
                [this](const std::string& line) { reports.push_back(line); }) {
        // Opening within the constructor means that whatever is reported while the files are read
        // is already in reports when a test gets the object.
        queue.open();
    }
    // Declared before queue, so it is constructed first and destroyed last: the callback can
    // append at any time in the queue's life. The callback holds this, so the object must stay
    // where it was constructed.
    std::vector<std::string> reports;
    DiskQueue queue;
};

std::string payloadOf(int i) {
    return "{\"n\":" + std::to_string(i) + "}";
}

// The range is half open, as in payloads(): pushRange(q, 0, 3) pushes 0, 1 and 2 and matches
// payloads(0, 3).
void pushRange(DiskQueue& q, int from, int to) {
    for (int i = from; i < to; ++i) {
        q.push("lw/alarm/zvei/" + std::to_string(i), payloadOf(i));
    }
}

// Everything still waiting, in the order it would go out (handed out, not acknowledged).
std::vector<std::string> drainPayloads(DiskQueue& q) {
    std::vector<std::string> out;
    // An open queue does not hand out a message twice, so the loop ends although nothing is
    // acknowledged, and a second drain returns only what was pushed since the first.
    while (auto m = q.takeNext()) {
        out.push_back(m->payload);
    }
    return out;
}

std::vector<std::string> payloads(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) {
        out.push_back(payloadOf(i));
    }
    return out;
}

// The folder as a process killed right now would leave it.
void crashCopy(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        // Some tests put the copy inside the folder being copied. The target exists by now and can
        // turn up in the iteration, and copy_file would fail on a directory.
        if (!entry.is_regular_file()) {
            continue;
        }
        fs::copy_file(entry.path(), to / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
}

TEST(DiskQueue, HandsOutInOrderAndForgetsOnlyAcknowledgedOnes) {
    test::TempDir dir;
    Queue q(dir.path());
    pushRange(q.queue, 0, 5);
    std::vector<DiskQueue::Message> taken;
    while (auto m = q.queue.takeNext()) {
        taken.push_back(*m);
    }
    ASSERT_EQ(taken.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(taken[i].topic, "lw/alarm/zvei/" + std::to_string(i));
        EXPECT_EQ(taken[i].payload, payloadOf(i));
    }
    // Acknowledgements out of order keep the older unacknowledged ones.
    q.queue.acknowledge(taken[2].seq);
    // Still 5 although one is acknowledged: 0 and 1 lie before 2 and are open, and the count runs
    // from the oldest open message. Once 0 and 1 are acknowledged too, it passes 2 as well and
    // drops to 2, for alarms 3 and 4.
    EXPECT_EQ(q.queue.pending(), 5u);
    q.queue.acknowledge(taken[0].seq);
    q.queue.acknowledge(taken[1].seq);
    EXPECT_EQ(q.queue.pending(), 2u);
    EXPECT_TRUE(q.reports.empty());
}

TEST(DiskQueue, RestartAndCrashSendAgainWhatWasNotAcknowledged) {
    struct Case {
        const char* name;
        bool crash;      // killed instead of ending
        bool synced;     // the acknowledged position was written before
        int firstAgain;  // the first alarm the next start sends
    };
    const Case cases[] = {
        {"clean end", false, false, 3},
        {"killed after the position was written", true, true, 3},
        // Acknowledged but not yet recorded: sent once more, never lost.
        {"killed before the position was written", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path folder = dir.path() / "state";
        const fs::path crashed = dir.path() / "crashed";
        {
            Queue q(folder);
            pushRange(q.queue, 0, 6);
            // Takes 0 to 3 but acknowledges only 0 to 2. Alarm 3 is handed out and open when the
            // queue ends, so even a clean end has to send it again, followed by 4 and 5, which
            // were never taken.
            for (int i = 0; i < 4; ++i) {
                const auto m = q.queue.takeNext();
                ASSERT_TRUE(m);
                if (i < 3) {
                    q.queue.acknowledge(m->seq);
                }
            }
            if (c.synced) {
                q.queue.sync();
            }
            // The copy is made while the queue is still open, so nothing its destructor writes can
            // get into it. The clean case calls no sync() either and yet resumes at 3, which means
            // that closing the queue records the position.
            if (c.crash) {
                crashCopy(folder, crashed);
            }
        }
        Queue again(c.crash ? crashed : folder);
        EXPECT_EQ(drainPayloads(again.queue), payloads(c.firstAgain, 6));
        // New alarms follow the old ones.
        again.queue.push("t", payloadOf(6));
        EXPECT_EQ(drainPayloads(again.queue), payloads(6, 7));
    }
}

TEST(DiskQueue, TornLastRecordIsDroppedAndLaterAlarmsFollowTheWholeOnes) {
    // The tails are given with their byte counts because they contain zero bytes, where a string
    // made from the bare literal would end. In the third, the length 0x40 promises 64 bytes of
    // body and only 5 follow. The last literal is split before "abc" because these letters are hex
    // digits and would be read as part of the \x00 escape.
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"part of a length", std::string("\x20\x00", 2)},
        {"length and checksum without body", std::string("\x20\x00\x00\x00\x01\x02\x03\x04", 8)},
        {"a body cut short", std::string("\x40\x00\x00\x00\x01\x02\x03\x04\x03\x00lw/", 13)},
        {"a length beyond any alarm", std::string("\xff\xff\xff\x7f\x00\x00\x00\x00"
                                                  "abc",
                                                  11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        {
            Queue q(dir.path());
            pushRange(q.queue, 0, 3);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the queue is opened again.
        std::ofstream(dir.path() / DiskQueue::kDataName, std::ios::binary | std::ios::app)
            << c.tail;
        {
            Queue q(dir.path());
            ASSERT_EQ(q.reports.size(), 1u);
            EXPECT_NE(q.reports[0].find("unvollständig"), std::string::npos) << q.reports[0];
            q.queue.push("t", payloadOf(3));
        }
        Queue q(dir.path());
        // Silence at the third opening shows that the torn bytes are gone from the file and that
        // alarm 3 was written directly behind the whole records, not behind the remains.
        EXPECT_TRUE(q.reports.empty());
        EXPECT_EQ(drainPayloads(q.queue), payloads(0, 4));
    }
}

TEST(DiskQueue, FullQueueDropsTheOldestWaitingAndSaysSoOncePerEpisode) {
    test::TempDir dir;
    Queue q(dir.path(), 3);
    pushRange(q.queue, 0, 2);
    const auto inFlight = q.queue.takeNext();  // alarm 0 is with the broker
    ASSERT_TRUE(inFlight);
    // With a limit of 3, alarm 2 fills the queue to 0, 1, 2. Pushing 3 drops 1, pushing 4 drops 2
    // and pushing 5 drops 3. Alarm 0 is older than these but stays because it is in flight, which
    // leaves 0, 4 and 5 and a single report for three drops.
    pushRange(q.queue, 2, 6);  // 1, 2 and 3 make room for 4 and 5
    EXPECT_EQ(q.queue.pending(), 3u);
    ASSERT_EQ(q.reports.size(), 1u);
    EXPECT_NE(q.reports[0].find("voll"), std::string::npos) << q.reports[0];
    // Killed now, the next start sends the same: the drops are on disk too.
    crashCopy(dir.path(), dir.path() / "copy");
    {
        Queue restarted(dir.path() / "copy", 3);
        EXPECT_EQ(drainPayloads(restarted.queue),
                  (std::vector<std::string>{payloadOf(0), payloadOf(4), payloadOf(5)}));
    }
    // Two of three places are now taken, so the episode is over, and the second report gives the
    // number dropped in it.
    q.queue.acknowledge(inFlight->seq);
    ASSERT_EQ(q.reports.size(), 2u);
    EXPECT_NE(q.reports[1].find("3 ältere"), std::string::npos) << q.reports[1];
    EXPECT_EQ(drainPayloads(q.queue), (std::vector<std::string>{payloadOf(4), payloadOf(5)}));
    // A new episode is reported again.
    pushRange(q.queue, 6, 9);
    EXPECT_EQ(q.reports.size(), 3u);
}

TEST(DiskQueue, TheNumberDroppedFromAFullQueueOutlivesAKill) {
    test::TempDir dir;
    {
        Queue q(dir.path(), 3);
        pushRange(q.queue, 0, 2);
        ASSERT_TRUE(q.queue.takeNext());
        pushRange(q.queue, 2, 6);  // 1, 2 and 3 dropped
        // Two copies of the same state, because each is opened with a different limit below and
        // opening changes what is in the folder.
        crashCopy(dir.path(), dir.path() / "same");
        crashCopy(dir.path(), dir.path() / "raised");
    }
    {
        // Still full after the restart: said once the broker takes one.
        Queue q(dir.path() / "same", 3);
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(q.reports.empty()) << q.reports.front();
        q.queue.acknowledge(q.queue.takeNext()->seq);
        ASSERT_EQ(q.reports.size(), 1u);
        EXPECT_NE(q.reports[0].find("3 ältere"), std::string::npos) << q.reports[0];
        q.queue.sync();
        crashCopy(dir.path() / "same", dir.path() / "same-again");
    }
    {
        // Room at the start: said at the start.
        Queue q(dir.path() / "raised", 10);
        ASSERT_EQ(q.reports.size(), 1u);
        EXPECT_NE(q.reports[0].find("3 ältere"), std::string::npos) << q.reports[0];
        // No sync() comes before this copy: having reported the number at the start must already
        // be on disk by the time the constructor returns.
        crashCopy(dir.path() / "raised", dir.path() / "raised-again");
    }
    // Said once: killed after saying it, the next start is silent.
    for (const char* again : {"same-again", "raised-again"}) {
        SCOPED_TRACE(again);
        Queue q(dir.path() / again, 10);
        EXPECT_TRUE(q.reports.empty()) << q.reports.front();
    }
}

TEST(DiskQueue, FileShrinksWhenAcknowledgedAndAnInterruptedRewriteLosesNothing) {
    test::TempDir dir;
    const fs::path data = dir.path() / DiskQueue::kDataName;
    const std::string big(1000, 'x');
    std::vector<DiskQueue::Message> taken;
    {
        Queue q(dir.path(), 5000);
        for (int i = 0; i < 2000; ++i) {
            q.queue.push("t", payloadOf(i) + big);
        }
        for (int i = 0; i < 10; ++i) {
            q.queue.acknowledge(q.queue.takeNext()->seq);
        }
        q.queue.sync();
        // Keeps a position file that belongs to the long data file, with only 10 messages
        // acknowledged. It is paired with the shortened file further down.
        crashCopy(dir.path(), dir.path() / "before");
        for (int i = 10; i < 1900; ++i) {
            q.queue.acknowledge(q.queue.takeNext()->seq);
        }
        q.queue.sync();
        // 2000 messages of a little over 1000 bytes make about 2 MB. The 100 still open need about
        // 100 KB, so the limit is met only if the acknowledged ones have left the file.
        EXPECT_LT(fs::file_size(data), 200'000u);
        // The new file with the position of the old one: as if killed between the two.
        crashCopy(dir.path(), dir.path() / "between");
        fs::copy_file(dir.path() / "before" / DiskQueue::kPositionName,
                      dir.path() / "between" / DiskQueue::kPositionName,
                      fs::copy_options::overwrite_existing);
        for (int i = 1900; i < 2000; ++i) {
            q.queue.acknowledge(q.queue.takeNext()->seq);
        }
        q.queue.sync();
        EXPECT_EQ(fs::file_size(data), 16u) << "only the header once everything is sent";
    }
    Queue between(dir.path() / "between", 5000);
    const std::vector<std::string> rest = drainPayloads(between.queue);
    // The old position must not be applied to the new file: exactly 1900 to 1999 come out, with
    // none skipped and none of the acknowledged ones back.
    ASSERT_EQ(rest.size(), 100u);
    EXPECT_EQ(rest.front(), payloadOf(1900) + big);
    EXPECT_EQ(rest.back(), payloadOf(1999) + big);
    Queue after(dir.path());
    EXPECT_EQ(after.queue.pending(), 0u);
}

// Offsets of the records in a queue file, from their lengths.
std::vector<std::size_t> recordOffsets(const std::string& file) {
    std::vector<std::size_t> out;
    // Starts behind the 16-byte header and steps over 8 bytes of length and checksum plus the
    // body: a first body of 24 bytes puts the second record at 16 + 8 + 24 = 48. Only the two low
    // bytes of the length are read, so this holds for bodies under 65536 bytes. The casts keep
    // bytes from 0x80 up from turning negative.
    for (std::size_t at = 16; at + 8 <= file.size();) {
        out.push_back(at);
        const auto length = static_cast<std::size_t>(static_cast<unsigned char>(file[at])) |
                            static_cast<std::size_t>(static_cast<unsigned char>(file[at + 1])) << 8;
        at += 8 + length;
    }
    return out;
}

std::vector<fs::path> setAside(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".defekt-") != std::string::npos) {
            out.push_back(entry.path());
        }
    }
    return out;
}

TEST(DiskQueue, ADamagedEntryCostsOnlyItselfAndTheFileIsKeptForALook) {
    struct Damage {
        int entry;
        std::size_t at;  // byte within the record: 0-3 length, 4-7 CRC, then the body
        // A mask for XOR, not the new byte. Any value but zero is certain to change the byte,
        // whatever it was before.
        char value;
    };
    const struct {
        const char* name;
        std::vector<Damage> damage;
        // In ascending order, since the check for the last entry looks only at back().
        std::vector<int> lost;
    } cases[] = {
        {"one flipped byte in the message of entry 100", {{100, 30, 'X'}}, {100}},
        {"a length beyond the file", {{100, 3, '\x7f'}}, {100}},
        {"a length that reaches into the next entry", {{100, 0, '\x01'}}, {100}},
        {"a broken checksum", {{100, 5, '\x01'}}, {100}},
        {"the first and the last", {{0, 30, 'X'}, {999, 30, 'X'}}, {0, 999}},
        {"two in a row", {{500, 30, 'X'}, {501, 30, 'X'}}, {500, 501}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path data = dir.path() / DiskQueue::kDataName;
        {
            Queue q(dir.path());
            pushRange(q.queue, 0, 1000);
        }
        std::string bytes = test::readFile(data.string());
        const std::vector<std::size_t> offsets = recordOffsets(bytes);
        ASSERT_EQ(offsets.size(), 1000u);
        for (const Damage& d : c.damage) {
            bytes[offsets[static_cast<std::size_t>(d.entry)] + d.at] ^= d.value;
        }
        std::ofstream(data, std::ios::binary | std::ios::trunc) << bytes;

        std::vector<std::string> expected;
        for (int i = 0; i < 1000; ++i) {
            if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end()) {
                expected.push_back(payloadOf(i));
            }
        }
        {
            Queue q(dir.path());
            ASSERT_GE(q.reports.size(), 1u);
            // The last entry damaged is indistinguishable from one cut off by a crash.
            const bool lastToo = c.lost.back() == 999;
            // If entry 999 is damaged, the first report is about the incomplete end and the count
            // of damaged entries comes second. The bool counts as 1 in the subtraction: for {0,
            // 999} the text must say 2 - 1 = 1.
            EXPECT_EQ(q.reports[lastToo ? 1 : 0],
                      "MQTT-Warteschlange: " + std::to_string(c.lost.size() - lastToo) +
                          " beschädigte Einträge übergangen");
            const std::vector<fs::path> kept = setAside(dir.path());
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(test::readFile(kept[0].string()), bytes) << "kept as it was";
            EXPECT_NE(q.reports.back().find(kept[0].filename().string()), std::string::npos);
            EXPECT_EQ(drainPayloads(q.queue), expected);
            q.queue.push("t", payloadOf(1000));
        }
        // The file was rewritten without the damage: nothing more to report, nothing lost.
        expected.push_back(payloadOf(1000));
        Queue again(dir.path());
        EXPECT_TRUE(again.reports.empty()) << again.reports.front();
        EXPECT_EQ(drainPayloads(again.queue), expected);
    }
}

// The common CRC-32, one bit at a time, with the low bit first. Computed here without the queue's
// code, so the position file built below does not depend on it. For "123456789" it gives
// 0xCBF43926.
std::uint32_t crc32Of(const std::string& bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        c ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
    }
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first: littleEndian(0x0102, 4) gives the bytes 02 01 00 00.
std::string littleEndian(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

TEST(DiskQueue, APositionFileOfTheEarlierFormatIsHonoured) {
    test::TempDir dir;
    {
        Queue q(dir.path());
        pushRange(q.queue, 0, 6);
    }
    const std::string data = test::readFile((dir.path() / DiskQueue::kDataName).string());
    // Magic, generation and offset of the first record not acknowledged, CRC-32: alarm 3.
    std::string position = "LWMP" + data.substr(8, 8) + littleEndian(recordOffsets(data)[3], 8);
    // The checksum covers the 20 bytes before it (4 + 8 + 8) and is computed before anything is
    // appended, which makes a file of 24 bytes.
    position += littleEndian(crc32Of(position), 4);
    std::ofstream(dir.path() / DiskQueue::kPositionName, std::ios::binary | std::ios::trunc)
        << position;
    {
        Queue q(dir.path());
        const auto first = q.queue.takeNext();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->payload, payloadOf(3));
        EXPECT_EQ(drainPayloads(q.queue), payloads(4, 6));
        // Only alarm 3 is acknowledged; 4 and 5 were merely handed out. The last opening therefore
        // has to start at 4, now from the position this queue wrote itself.
        q.queue.acknowledge(first->seq);
        q.queue.sync();
    }
    Queue q(dir.path());
    EXPECT_EQ(drainPayloads(q.queue), payloads(4, 6));
}

TEST(DiskQueue, AFileThatIsNotAQueueIsSetAsideNotSent) {
    test::TempDir dir;
    // These 19 bytes are more than the 16 of a header, so the file is not merely too short to be a
    // queue.
    std::ofstream(dir.path() / DiskQueue::kDataName, std::ios::binary) << "irgendetwas anderes";
    Queue q(dir.path());
    EXPECT_EQ(q.queue.pending(), 0u);
    ASSERT_EQ(q.reports.size(), 1u);
    EXPECT_NE(q.reports[0].find("beiseitegelegt"), std::string::npos);
    int aside = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        aside += entry.path().filename().string().find(".defekt-") != std::string::npos;
    }
    EXPECT_EQ(aside, 1);
    // The folder has to be usable at once after the foreign file was moved away, with no second
    // opening.
    pushRange(q.queue, 0, 1);
    EXPECT_EQ(drainPayloads(q.queue), payloads(0, 1));
}

}  // namespace
}  // namespace lw
