/*
 * Checks that LineFramer cuts a byte stream into the same lines however the stream is split into
 * feeds. Lines come out with their line end, an unfinished tail waits for more bytes, and a tail
 * that reaches kMaxTailBytes without LF is cut there. Most checks run one stream through many
 * splits and compare the lines taken with a fixed list. Others cover the byte count, clearing,
 * taking without a complete line, and speed on a large stream.
 */
#include "alarms/line_framer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The cap cases are built from the framer's own constant, so they still meet the exact boundary
// when its value changes.
constexpr std::size_t kCap = LineFramer::kMaxTailBytes;

// Empties the framer of complete lines; the unfinished tail stays inside and can be continued by a
// later feed.
std::vector<std::string> takeAll(LineFramer& framer) {
    std::vector<std::string> lines;
    while (framer.hasLine()) {
        lines.push_back(framer.takeLine());
    }
    return lines;
}

// Feeds the stream in pieces that end at the given offsets, then takes the lines once at the end.
// The cuts must rise and stay within the stream, since cut - from is unsigned. Equal cuts, or a
// cut at 0 or at the end, feed an empty piece, which must change nothing. The tail is lost with
// the local framer.
std::vector<std::string> frameInPieces(std::string_view stream,
                                       const std::vector<std::size_t>& cuts) {
    LineFramer framer;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        framer.feed(stream.substr(from, cut - from));
        from = cut;
    }
    framer.feed(stream.substr(from));
    return takeAll(framer);
}

// A lone CR belongs to the line; every LF ends one, with or without the CR before it, and a
// LF right after a line end is an empty line of its own.
const std::string kMixed =
    "100\r\n111:1:48616C6C6F\r\n\r\n300:xx\rx\n\r\r\n\n\r\n310:abc\r\n320:" + std::string(40, 'p') +
    "\r\ntail";
// The expected cut of kMixed without its unfinished "tail". Behind "300:xx\rx\n" the bytes CR CR
// LF LF CR LF make three lines: CR CR LF, LF, and CR LF.
const std::vector<std::string> kMixedLines = {"100\r\n",
                                              "111:1:48616C6C6F\r\n",
                                              "\r\n",
                                              "300:xx\rx\n",
                                              "\r\r\n",
                                              "\n",
                                              "\r\n",
                                              "310:abc\r\n",
                                              "320:" + std::string(40, 'p') + "\r\n"};

// The four bytes of "tail" stay pending until their line end arrives, and then come out as one
// line with it.
TEST(LineFramer, CutsAtLineEndsAndKeepsIncompleteTail) {
    LineFramer framer;
    framer.feed(kMixed);
    EXPECT_EQ(takeAll(framer), kMixedLines);
    EXPECT_EQ(framer.pendingBytes(), 4U);
    framer.feed("\r\n");
    EXPECT_THAT(takeAll(framer), ElementsAre("tail\r\n"));
    EXPECT_EQ(framer.pendingBytes(), 0U);
}

// The loop includes both ends, where one of the two pieces is empty. The second part gives one
// byte per feed, so each CR LF is torn apart as well.
TEST(LineFramer, SplitAtEveryPositionGivesSameLines) {
    for (std::size_t cut = 0; cut <= kMixed.size(); ++cut) {
        EXPECT_EQ(frameInPieces(kMixed, {cut}), kMixedLines) << "cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < kMixed.size(); ++i) {
        everyByte.push_back(i);
    }
    EXPECT_EQ(frameInPieces(kMixed, everyByte), kMixedLines);
}

// A CR at the end of a feed does not complete a line, as only the LF does. frontLine shows the
// line without removing it, which is why takeLine returns the same text afterwards.
TEST(LineFramer, CrAndLfInSeparateFeeds) {
    LineFramer framer;
    framer.feed("300:abc\r");
    EXPECT_FALSE(framer.hasLine());
    framer.feed("\n310:");
    ASSERT_TRUE(framer.hasLine());
    EXPECT_EQ(framer.frontLine(), "300:abc\r\n");
    EXPECT_EQ(framer.takeLine(), "300:abc\r\n");
    EXPECT_FALSE(framer.hasLine());
    EXPECT_EQ(framer.pendingBytes(), 4U);
}

// lines and tail together make up the stream: the lines are what must come out, tail is what must
// stay pending.
struct EndingCase {
    const char* name;
    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
    std::string stream;
    std::vector<std::string> lines;
    std::string tail;
};

class LineFramerEndingTest : public ::testing::TestWithParam<EndingCase> {};

// Every split of the stream, including one byte per feed, gives the same lines and tail.
TEST_P(LineFramerEndingTest, SameLinesAtEverySplit) {
    const EndingCase& c = GetParam();
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
        LineFramer framer;
        framer.feed(std::string_view(c.stream).substr(0, cut));
        framer.feed(std::string_view(c.stream).substr(cut));
        EXPECT_EQ(takeAll(framer), c.lines) << "cut at " << cut;
        EXPECT_EQ(framer.pendingBytes(), c.tail.size()) << "cut at " << cut;
        // pendingBytes proves only the length of the tail. Ending it with a LF brings its bytes
        // out, so their content is compared too.
        framer.feed("\n");
        EXPECT_THAT(takeAll(framer), ElementsAre(c.tail + "\n")) << "cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < c.stream.size(); ++i) {
        everyByte.push_back(i);
    }
    EXPECT_EQ(frameInPieces(c.stream, everyByte), c.lines);
}

// A CR behind a LF belongs to the next line: "300:a\n\r310:b\r\n" gives "300:a\n" and
// "\r310:b\r\n". In "CrAloneStaysInLine" the last CR has no LF yet and remains as a tail of one
// byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFramerEndingTest,
    ::testing::Values(
        EndingCase{"LfOnly", "100\n300:a\n310:b\nta", {"100\n", "300:a\n", "310:b\n"}, "ta"},
        EndingCase{"CrLfAndLfMixed",
                   "300:a\r\n310:b\n320:c\r\n",
                   {"300:a\r\n", "310:b\n", "320:c\r\n"},
                   ""},
        EndingCase{"LfFirstInStream", "\n300:a\r\n", {"\n", "300:a\r\n"}, ""},
        EndingCase{
            "LfFirstInLine", "300:a\r\n\n\n310:b\n", {"300:a\r\n", "\n", "\n", "310:b\n"}, ""},
        EndingCase{"CrAloneStaysInLine", "300:a\rb\n\r", {"300:a\rb\n"}, "\r"},
        EndingCase{"CrCrLf", "300:a\r\r\n", {"300:a\r\r\n"}, ""},
        EndingCase{"LfCr", "300:a\n\r310:b\r\n", {"300:a\n", "\r310:b\r\n"}, ""},
        EndingCase{"KeepAliveWithLf", " \n \r\n", {" \n", " \r\n"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever mix of CR, LF and text arrives in whatever pieces: the lines add up to the bytes
// fed, each ends at its first LF, and the tail holds none.
TEST(LineFramer, RandomCrLfMixLosesNoByte) {
    // The fixed seed repeats the same streams in each run, so a failure can be reproduced. CR and
    // LF stand twice in the alphabet, so four of five characters on average belong to a possible
    // line end.
    std::mt19937 random(5);
    const char alphabet[] = {'a', '\r', '\n', '\n', '\r'};
    for (int round = 0; round < 200; ++round) {
        std::string stream;
        for (std::size_t n = random() % 60; n > 0; --n) {
            stream += alphabet[random() % sizeof alphabet];
        }
        LineFramer framer;
        std::string joined;
        // Pieces of one to five bytes are fed, with the last one shortened to the end of the
        // stream. Lines are taken after each feed, so taking and feeding alternate as they do in a
        // receive loop.
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + random() % 5, stream.size() - at);
            framer.feed(std::string_view(stream).substr(at, n));
            at += n;
            for (const std::string& line : takeAll(framer)) {
                ASSERT_EQ(line.find('\n'), line.size() - 1) << testing::PrintToString(stream);
                joined += line;
            }
        }
        // The tail is what the stream has behind the lines taken so far. Comparing joined + tail
        // with the stream then finds bytes that were lost, changed or put in another order.
        const std::string tail = stream.substr(joined.size());
        EXPECT_EQ(tail.find('\n'), std::string::npos) << testing::PrintToString(stream);
        EXPECT_EQ(joined + tail, stream);
        EXPECT_EQ(framer.pendingBytes(), tail.size());
    }
}

// Ten bytes are two lines of four, line ends included, and the tail "ef". Taking one line leaves
// six.
TEST(LineFramer, PendingBytesCountsUntakenLinesAndTail) {
    LineFramer framer;
    framer.feed("ab\r\ncd\r\nef");
    EXPECT_EQ(framer.pendingBytes(), 10U);
    framer.takeLine();
    EXPECT_EQ(framer.pendingBytes(), 6U);
}

TEST(LineFramer, ClearDropsLinesAndTail) {
    LineFramer framer;
    framer.feed("100\r\n300:half\r");
    framer.clear();
    EXPECT_FALSE(framer.hasLine());
    EXPECT_EQ(framer.pendingBytes(), 0U);
    // The CR before the clear is gone with it: the LF after it ends an empty line alone.
    framer.feed("\n310:x\r\n");
    EXPECT_THAT(takeAll(framer), ElementsAre("\n", "310:x\r\n"));
}

// Bytes are pending here, but without a line end they are no line. Callers must ask hasLine first.
TEST(LineFramer, TakingWithoutLineThrows) {
    LineFramer framer;
    framer.feed("no end");
    EXPECT_THROW(framer.frontLine(), std::logic_error);
    EXPECT_THROW(framer.takeLine(), std::logic_error);
}

// A tail of exactly kCap bytes is still whole, because a LF might follow. The next byte, b, is
// none, so the full tail becomes a line without line end and b starts a new one.
TEST(LineFramer, TailWithoutLineEndIsCutAtCap) {
    LineFramer framer;
    framer.feed(std::string(kCap, 'a'));
    EXPECT_FALSE(framer.hasLine());
    EXPECT_EQ(framer.pendingBytes(), kCap);
    framer.feed("b");
    ASSERT_TRUE(framer.hasLine());
    EXPECT_EQ(framer.takeLine(), std::string(kCap, 'a'));
    EXPECT_EQ(framer.pendingBytes(), 1U);
    framer.feed("\r\n");
    EXPECT_THAT(takeAll(framer), ElementsAre("b\r\n"));
}

struct CapCase {
    const char* name;
    friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
    std::string stream;
    std::vector<std::string> lines;
};

class LineFramerCapTest : public ::testing::TestWithParam<CapCase> {};

// The splits around the cap put the end of a feed directly before, on and behind the boundary,
// where the framer has to decide without knowing the next byte. The cut is limited to the stream
// size for shorter streams. The random cuts start at 0, so the first piece is empty.
TEST_P(LineFramerCapTest, SameLinesHoweverSplit) {
    const std::string& stream = GetParam().stream;
    std::string joined;
    for (const std::string& line : GetParam().lines) {
        joined += line;
    }
    // Guards the table itself: expected lines that lose or add a byte would otherwise look like an
    // error in the framer.
    ASSERT_EQ(joined, stream) << "the lines must add up to the stream";
    EXPECT_EQ(frameInPieces(stream, {}), GetParam().lines);
    for (const std::size_t cut : {std::size_t{1}, kCap - 1, kCap, kCap + 1, kCap + 2}) {
        EXPECT_EQ(frameInPieces(stream, {std::min(cut, stream.size())}), GetParam().lines)
            << "cut at " << cut;
    }
    std::mt19937 random(7);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < stream.size(); at += 1 + random() % 3000) {
        cuts.push_back(at);
    }
    EXPECT_EQ(frameInPieces(stream, cuts), GetParam().lines);
}

const std::string kA(kCap, 'a');

// Once kCap bytes have come without LF, the next byte decides. A LF still joins the line, which
// then has kCap + 1 bytes; anything else is the start of a new line. So kCap - 1 letters with CR
// LF stay whole, while kCap letters are cut before the CR and leave "\r\n" as a line of its own. A
// CR as the last byte within the cap stays with its line when an x follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineFramerCapTest,
    ::testing::Values(
        CapCase{"LineEndingJustBelowCap",
                std::string(kCap - 1, 'a') + "\r\n",
                {std::string(kCap - 1, 'a') + "\r\n"}},
        CapCase{"CrLfRightAfterCapNotSplit",
                std::string(kCap - 1, 'a') + "\r\nz\r\n",
                {std::string(kCap - 1, 'a') + "\r\n", "z\r\n"}},
        CapCase{"FullCapThenLineEnd", kA + "\r\n", {kA, "\r\n"}},
        CapCase{"CrAtCapBoundaryStaysWithItsLine",
                std::string(kCap - 1, 'a') + "\rx\r\n",
                {std::string(kCap - 1, 'a') + "\r", "x\r\n"}},
        CapCase{"LfRightAtCapEndsTheLine", kA + "\nz\n", {kA + "\n", "z\n"}},
        CapCase{"LfOneBeyondCap", kA + "b\n", {kA, "b\n"}},
        CapCase{"LongRunCutRepeatedly", kA + kA + "bb\r\n100\r\n", {kA, kA, "bb\r\n", "100\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Linear work is what matters: erasing from the front of the buffer per line, or rescanning it
// per feed, turns this into minutes. The bound is generous for slow, shared or sanitized builds.
TEST(LineFramer, FramesLargeStreamSplitAtRandomPointsQuickly) {
    // Each kind ends in LF, so the number of lines taken must equal the number appended, with no
    // tail left over.
    const std::vector<std::string> kinds = {"300:0000000000:2:12345:1\r\n",
                                            "310:0000000000:1:62351234:3:x:0:1:414243234445\r\n",
                                            "320:0000000000:1:1234567:3:48616C6C6F2057656C74\r\n",
                                            "\r\n",
                                            "111:1:4142\r\n",
                                            "300:0000000000:2:12345:1\n"};
    constexpr std::size_t kLines = 500000;
    std::string stream;
    for (std::size_t i = 0; i < kLines; ++i) {
        stream += kinds[i % kinds.size()];
    }
    std::mt19937 random(11);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < stream.size(); at += 1 + random() % 1024) {
        cuts.push_back(at);
    }

    const auto start = std::chrono::steady_clock::now();
    LineFramer framer;
    std::size_t lines = 0;
    std::size_t from = 0;
    // The loop makes one pass more than there are cuts; that last pass feeds the bytes from the
    // final cut to the end of the stream.
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : stream.size();
        framer.feed(std::string_view(stream).substr(from, to - from));
        from = to;
        while (framer.hasLine()) {
            framer.takeLine();
            ++lines;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lines, kLines);
    EXPECT_LT(elapsed.count(), 5.0) << kLines / elapsed.count() << " lines/s";
}

}  // namespace
}  // namespace lw
