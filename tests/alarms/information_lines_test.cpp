/*
 * Checks how takeInformationLines empties the run of "111:" lines behind a "100" greeting out of a
 * LineFramer. Each test feeds the greeting and some following bytes, then compares the returned
 * block with the expected entries and message line. What is left in the framer matters as much,
 * because alarms received behind the information lines must still be there for the normal
 * dispatch.
 */
#include "alarms/information_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lw {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

// The framer as the receive loop leaves it: the "100" line has just been taken.
class InformationLinesTest : public ::testing::Test {
  protected:
    // The greeting is fed apart from the rest but taken only after both are in, so the information
    // lines are already waiting when takeInformationLines starts. An unfinished last line in rest
    // stays pending.
    InformationBlock afterGreeting(std::string_view rest) {
        framer.feed("100\r\n");
        framer.feed(rest);
        framer.takeLine();
        return takeInformationLines(framer);
    }

    // Takes the remaining lines out of the framer, so a second call gives an empty text. An
    // unfinished tail is not part of the result; the tests read that from pendingBytes.
    std::string remaining() {
        std::string out;
        while (framer.hasLine()) {
            out += framer.takeLine();
        }
        return out;
    }

    LineFramer framer;
};

// "111:1:" and "111:2:" lines are decoded, "111:3:" text is kept with its trailing blank. In 4G
// the G counts as zero, which gives 0x40.
TEST_F(InformationLinesTest, DecodesHexLinesAndKeepsOthers) {
    const InformationBlock block = afterGreeting(
        "111:1:48616c6c6f\r\n111:2:57656C74\r\n111:3:unver\xE4ndert \r\n111:1:4G\r\n");
    EXPECT_THAT(block.entries,
                ElementsAre("111:1:Hallo", "111:2:Welt", "111:3:unver\xE4ndert ", "111:1:\x40"));
    EXPECT_TRUE(block.ran);
    EXPECT_EQ(block.messageLine, std::nullopt);
}

// Entries go straight into the list: a decoded or received control character, a CR LF above
// all, must not break one entry into two.
TEST_F(InformationLinesTest, ControlCharactersInEntriesAreBlanks) {
    const InformationBlock block = afterGreeting("111:1:" + std::string("410D0A42000943") +
                                                 "\r\n111:2:0a\r\n111:3:a\tb\rc\r\n");
    EXPECT_THAT(block.entries, ElementsAre("111:1:A  B  C", "111:2: ", "111:3:a b c"));
}

// The line with a single blank gives no entry and does not end the block; the "300:" line does,
// and stays in the framer.
TEST_F(InformationLinesTest, LinesEndedByLfAlone) {
    const InformationBlock block =
        afterGreeting("111:1:41\n \n111:4:WXYZ\n111:3:x\r\n300:2010-12-13 2 12345 1\n");
    EXPECT_THAT(block.entries, ElementsAre("111:1:A", "111:4:WXYZ", "111:3:x"));
    EXPECT_THAT(block.messageLine, Optional(std::string("WXYZ")));
    EXPECT_EQ(remaining(), "300:2010-12-13 2 12345 1\n");
}

TEST_F(InformationLinesTest, MessageLineFromFourCharacters) {
    const InformationBlock block = afterGreeting("111:4:AB12\r\n111:1:41\r\n");
    EXPECT_THAT(block.entries, ElementsAre("111:4:AB12", "111:1:A"));
    EXPECT_THAT(block.messageLine, Optional(std::string("AB12")));
}

// rest is what follows the greeting, messageLine the four or fewer characters expected from it,
// line ends included.
struct ShortCase {
    const char* name;
    friend void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }
    std::string rest;
    std::string messageLine;
};

class ShortMessageLineTest : public InformationLinesTest,
                             public ::testing::WithParamInterface<ShortCase> {};

// A short "111:4:" line is filled up from the text behind it, as far as it was taken.
TEST_P(ShortMessageLineTest, FillsFromFollowingText) {
    EXPECT_THAT(afterGreeting(GetParam().rest).messageLine, Optional(GetParam().messageLine));
}

// "111:4:AB" needs two more characters and gets them from its own CR LF; with LF alone the second
// one is the 1 that starts the next line. Behind "111:4:A" stands an alarm that is not taken, so
// only three characters come together.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortMessageLineTest,
    ::testing::Values(ShortCase{"TwoCharacters", "111:4:AB\r\n111:1:41\r\n", "AB\r\n"},
                      ShortCase{"NoCharacters", "111:4:\r\n111:1:41\r\n", "\r\n11"},
                      ShortCase{"AcrossBlankLine", "111:4:\r\n\r\n111:1:41\r\n", "\r\n\r\n"},
                      ShortCase{"AlarmBehindNotUsed", "111:4:A\r\n300:x\r\n", "A\r\n"},
                      ShortCase{"LaterLineWins", "111:4:\r\n111:4:WXYZ\r\n", "WXYZ"},
                      // The login sends it back: control characters stay as received.
                      ShortCase{"ControlsKept", "111:4:A\tB\r\n", "A\tB\r"},
                      ShortCase{"TwoCharactersLfOnly", "111:4:AB\n111:1:41\n", "AB\n1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten entries, A to J, are the limit, yet K and L are taken from the framer as well. Left there,
// they would stand in front of the alarm.
TEST_F(InformationLinesTest, TwelveLinesGiveTenAndAllAreTaken) {
    std::string rest;
    for (char c = 'A'; c < 'A' + 12; ++c) {
        rest += "111:3:" + std::string(1, c) + "\r\n";
    }
    const InformationBlock block = afterGreeting(rest + "300:alarm\r\n");
    ASSERT_EQ(block.entries.size(), 10U);
    EXPECT_EQ(block.entries.front(), "111:3:A");
    EXPECT_EQ(block.entries.back(), "111:3:J");
    EXPECT_EQ(remaining(), "300:alarm\r\n");
}

// The two blank lines use up two of the ten passes, so only eight entries fit: ABCD and a to g.
TEST_F(InformationLinesTest, BlankLinesUsePasses) {
    const InformationBlock block = afterGreeting(
        "\r\n  \r\n111:4:ABCD\r\n111:3:a\r\n111:3:b\r\n111:3:c\r\n111:3:d\r\n"
        "111:3:e\r\n111:3:f\r\n111:3:g\r\n111:4:LATE\r\n");
    EXPECT_THAT(block.entries, ElementsAre("111:4:ABCD", "111:3:a", "111:3:b", "111:3:c", "111:3:d",
                                           "111:3:e", "111:3:f", "111:3:g"));
    // The "111:4:" line after the tenth pass is dropped with its value.
    EXPECT_THAT(block.messageLine, Optional(std::string("ABCD")));
    EXPECT_EQ(framer.pendingBytes(), 0U);
}

// The blank line behind the alarm stays too: taking stops at the first line that is neither blank
// nor an information line.
TEST_F(InformationLinesTest, AlarmInSameBatchStaysInFramer) {
    const InformationBlock block = afterGreeting("111:1:41\r\n300:0000000000:2:12345:1\r\n\r\n");
    EXPECT_THAT(block.entries, ElementsAre("111:1:A"));
    EXPECT_EQ(remaining(), "300:0000000000:2:12345:1\r\n\r\n");
}

// Information lines count only directly behind the greeting. With "310:" in between, the later
// "111:" line stays where it is.
TEST_F(InformationLinesTest, NothingTakenWithoutInformationLines) {
    const InformationBlock block = afterGreeting("310:x\r\n111:1:41\r\n");
    EXPECT_FALSE(block.ran);
    EXPECT_THAT(block.entries, IsEmpty());
    EXPECT_EQ(remaining(), "310:x\r\n111:1:41\r\n");
}

// The seven bytes of "111:1:4" have no line end yet, so they wait for the next receive instead of
// becoming an entry.
TEST_F(InformationLinesTest, IncompleteLineWaits) {
    const InformationBlock block = afterGreeting("111:1:41\r\n111:1:4");
    EXPECT_THAT(block.entries, ElementsAre("111:1:A"));
    EXPECT_EQ(framer.pendingBytes(), 7U);
}

}  // namespace
}  // namespace lw
