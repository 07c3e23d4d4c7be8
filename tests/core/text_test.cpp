/*
 * Checks the text helpers of core/text.h on short literals: cutting by position, reading one
 * digit, trimming, hex text, taking off a line end and blanking control codes. Positions count
 * from 1 throughout. The tests share no state and can run in any order.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace lw {
namespace {

struct MidCase {
    const char* name;
    std::string_view text;
    std::size_t from;
    std::size_t count;
    std::string expected;
};

// Position 3 in "abc" is the last character and 4 is past the end. With npos as count, a plain sum
// of position and count would wrap around; the last row guards against that.
TEST(Text, MidNeverReadsPastTheEnd) {
    const MidCase cases[] = {
        {"inside", "300:abc", 1, 3, "300"},
        {"runs over the end", "abc", 2, 10, "bc"},
        {"starts at the end", "abc", 3, 1, "c"},
        {"starts beyond the end", "abc", 4, 1, ""},
        {"position zero", "abc", 0, 2, ""},
        {"empty text", "", 1, 1, ""},
        {"to the end", "abcdef", 3, std::string_view::npos, "cdef"},
    };
    for (const MidCase& c : cases) {
        EXPECT_EQ(mid(c.text, c.from, c.count), c.expected) << c.name;
    }
    EXPECT_EQ(charAt("ab", 2), "b");
    EXPECT_EQ(charAt("ab", 3), "");
}

// Zero answers both for a letter and for a position past the end, so the result alone does not
// tell them apart.
TEST(Text, NumericValueIsTheDigitOrZero) {
    EXPECT_EQ(numericValueAt("x7", 2), 7);
    EXPECT_EQ(numericValueAt("x7", 1), 0);
    EXPECT_EQ(numericValueAt("x7", 3), 0);
    EXPECT_EQ(numericValueAt("\xB2", 1), 0);  // superscript two is no digit
}

TEST(Text, TrimRemovesOnlyBlanksAtBothEnds) {
    EXPECT_EQ(trimBlanks("  a b  "), "a b");
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(trimBlanks("\ta\r\n"), "\ta\r\n");
}

TEST(Text, HexTextHasCapitalsAndNoLeadingZeros) {
    EXPECT_EQ(hexText(0), "0");
    EXPECT_EQ(hexText(4), "4");
    EXPECT_EQ(hexText(0x61), "61");
    EXPECT_EQ(hexText(255), "FF");
    EXPECT_EQ(hexText(13), "D");
}

// CR LF counts as one end, but a CR alone is none: "a\n\r" stays whole because its last byte is no
// LF.
TEST(Text, WithoutLineEndDropsOnlyOneTrailingEnd) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"300:x\r\n", "300:x"},
        {"300:x\n", "300:x"},
        {"300:x", "300:x"},
        {"300:x\r", "300:x\r"},
        {"a\r\n\r\n", "a\r\n"},
        {"a\n\n", "a\n"},
        {"a\n\r", "a\n\r"},
        {"\r\n", ""},
        {"\n", ""},
        {"", ""},
        {"a\rb\nc\r\n", "a\rb\nc"},
    };
    for (const auto& [line, content] : cases) {
        EXPECT_EQ(withoutLineEnd(line), content) << testing::PrintToString(line);
    }
}

TEST(Text, BlankControlsTurnsEveryCodeBelow32IntoABlank) {
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all.push_back(static_cast<char>(c));
    }
    const std::string blanked = blankControls(all);
    ASSERT_EQ(blanked.size(), all.size());
    for (int c = 0; c < 256; ++c) {
        // 127 and the high codes are text in Windows-1252 and stay.
        EXPECT_EQ(blanked[c], c < 32 ? ' ' : all[c]) << "code " << c;
    }
    // The length 7 is given because the literal holds a NUL, at which a plain conversion would
    // stop after "A".
    EXPECT_EQ(blankControls(std::string("A\0B\r\nC\t", 7)), "A B  C ");
}

}  // namespace
}  // namespace lw
