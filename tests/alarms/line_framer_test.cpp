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

constexpr std::size_t kCap = LineFramer::kMaxTailBytes;

std::vector<std::string> takeAll(LineFramer& framer) {
    std::vector<std::string> lines;
    while (framer.hasLine()) {
        lines.push_back(framer.takeLine());
    }
    return lines;
}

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

// Lone CR and lone LF belong to the line; "\r\r\n" ends one; a LF right after a line end
// starts the next line.
const std::string kMixed =
    "100\r\n111:1:48616C6C6F\r\n\r\n300:xx\rx\n\r\r\n\n\r\n310:abc\r\n320:" + std::string(40, 'p') +
    "\r\ntail";
const std::vector<std::string> kMixedLines = {"100\r\n",
                                              "111:1:48616C6C6F\r\n",
                                              "\r\n",
                                              "300:xx\rx\n\r\r\n",
                                              "\n\r\n",
                                              "310:abc\r\n",
                                              "320:" + std::string(40, 'p') + "\r\n"};

TEST(LineFramer, CutsAtCrLfAndKeepsIncompleteTail) {
    LineFramer framer;
    framer.feed(kMixed);
    EXPECT_EQ(takeAll(framer), kMixedLines);
    EXPECT_EQ(framer.pendingBytes(), 4U);
    framer.feed("\r\n");
    EXPECT_THAT(takeAll(framer), ElementsAre("tail\r\n"));
    EXPECT_EQ(framer.pendingBytes(), 0U);
}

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
    // The CR before the clear must not end a line with the LF after it.
    framer.feed("\n310:x\r\n");
    EXPECT_THAT(takeAll(framer), ElementsAre("\n310:x\r\n"));
}

TEST(LineFramer, TakingWithoutLineThrows) {
    LineFramer framer;
    framer.feed("no end");
    EXPECT_THROW(framer.frontLine(), std::logic_error);
    EXPECT_THROW(framer.takeLine(), std::logic_error);
}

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

TEST_P(LineFramerCapTest, SameLinesHoweverSplit) {
    const std::string& stream = GetParam().stream;
    std::string joined;
    for (const std::string& line : GetParam().lines) {
        joined += line;
    }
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

INSTANTIATE_TEST_SUITE_P(Cases, LineFramerCapTest,
                         ::testing::Values(CapCase{"LineEndingJustBelowCap",
                                                   std::string(kCap - 1, 'a') + "\r\n",
                                                   {std::string(kCap - 1, 'a') + "\r\n"}},
                                           CapCase{"CrLfRightAfterCapNotSplit",
                                                   std::string(kCap - 1, 'a') + "\r\nz\r\n",
                                                   {std::string(kCap - 1, 'a') + "\r\n", "z\r\n"}},
                                           CapCase{"FullCapThenLineEnd", kA + "\r\n", {kA, "\r\n"}},
                                           CapCase{"CrAtCapBoundaryStaysWithItsLine",
                                                   std::string(kCap - 1, 'a') + "\rx\r\n",
                                                   {std::string(kCap - 1, 'a') + "\r", "x\r\n"}},
                                           CapCase{"LongRunCutRepeatedly",
                                                   kA + kA + "bb\r\n100\r\n",
                                                   {kA, kA, "bb\r\n", "100\r\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Linear work is what matters: erasing from the front of the buffer per line, or rescanning it
// per feed, turns this into minutes. The bound is generous for slow, shared or sanitized builds.
TEST(LineFramer, FramesLargeStreamSplitAtRandomPointsQuickly) {
    const std::vector<std::string> kinds = {
        "300:0000000000:2:12345:1\r\n", "310:0000000000:1:62351234:3:x:0:1:414243234445\r\n",
        "320:0000000000:1:1234567:3:48616C6C6F2057656C74\r\n", "\r\n", "111:1:4142\r\n"};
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
