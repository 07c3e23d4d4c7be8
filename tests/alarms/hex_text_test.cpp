/*
 * Checks how DecodeHexText turns pairs of hex digits into bytes: the result is both returned and
 * written back into the argument, and a character that is no hex digit counts as zero without
 * stopping the decoding. A table of cases feeds one parameterized test.
 */
#include "alarms/hex_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lw {
namespace {

struct HexCase {
    const char* name;
    friend void PrintTo(const HexCase& c, std::ostream* os) { *os << c.name; }
    std::string digits;
    std::string decoded;
};

class DecodeHexTextTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(DecodeHexTextTest, DecodesAndOverwritesItsArgument) {
    std::string text = GetParam().digits;
    const std::string result = DecodeHexText(text);
    EXPECT_EQ(result, GetParam().decoded);
    EXPECT_EQ(text, GetParam().decoded);
}

using namespace std::string_literals;

// The s suffix keeps a zero byte in an expected text, which a plain literal turned into
// std::string would lose. Pairs are counted from the first character, so "41 4243" is read as 41,
// blank and 4, 24 and a lone 3, giving A, 0x04, $ and 0x03.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHexTextTest,
    ::testing::Values(HexCase{"Empty", "", ""}, HexCase{"CapitalDigits", "48616C6C6F", "Hallo"},
                      HexCase{"LowerCaseDigits", "48616c6c6f", "Hallo"},
                      HexCase{"LowerAndCapitalLetterAlike", "4a4A", "JJ"},
                      HexCase{"OddLengthLastCharAlone", "414", "A\x04"},
                      HexCase{"ZeroPairKeepsCodeZero", "00", "\0"s},
                      HexCase{"InvalidHighCountsZero", "G1", "\x01"},
                      HexCase{"InvalidLowCountsZero", "1G", "\x10"},
                      HexCase{"OtherLowerCaseLetterIsNoDigit", "4g", "@"},
                      HexCase{"DigitThenBlank", "4 ", "\x04"},
                      HexCase{"BlankThenDigit", " 4", "\x04"}, HexCase{"TwoBlanks", "  ", "\0"s},
                      HexCase{"BlankDoesNotRealignPairs", "41 4243", "A\x04$\x03"},
                      HexCase{"HighCodes", "E4FF80", "\xE4\xFF\x80"},
                      HexCase{"LineEndIsTwoInvalidDigits", "41\r\n", "A\0"s}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
