/*
 * Checks the conversion between UTF-8 and Windows-1252 in both directions, and the judgement
 * whether bytes are valid UTF-8. A table of cases drives one test that asks for validity and for
 * the converted bytes separately, so malformed input must still give a defined result. A second
 * test sends all 256 byte values through both conversions, which ties the two functions together.
 */
#include "core/cp1252_from_utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lw {
namespace {

// The two expectations are independent: a "?" can stand for a valid character without a code as
// well as for a broken byte, and only the valid field tells them apart.
struct ConversionCase {
    const char* name;
    std::string utf8;
    bool valid;
    std::string cp1252;
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToCp1252 : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf8ToCp1252, ConvertsAndJudgesValidity) {
    EXPECT_EQ(isValidUtf8(GetParam().utf8), GetParam().valid);
    EXPECT_EQ(cp1252FromUtf8(GetParam().utf8), GetParam().cp1252);
}

// Some literals are split because a hex escape swallows every hex digit behind it: "\xDF" followed
// directly by "e" would be read as one escape. A valid character without a code gives one "?"
// whatever its length, while the malformed sequences here give one for each byte, such as three
// for the surrogate.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToCp1252,
    ::testing::Values(
        ConversionCase{"Empty", "", true, ""},
        ConversionCase{"AsciiIncludingControls", "a\tb\x01\x7F", true, "a\tb\x01\x7F"},
        ConversionCase{"Latin1", "Müller Straße ©½ÿ", true,
                       "M\xFCller Stra\xDF"
                       "e \xA9\xBD\xFF"},
        ConversionCase{"NoBreakSpaceIsA0", "\xC2\xA0", true, "\xA0"},
        ConversionCase{"EuroQuotesAndDashes", "€ „a“ ‚b‘ ”’ – — …", true,
                       "\x80 \x84"
                       "a\x93 \x82"
                       "b\x91 \x94\x92 \x96 \x97 \x85"},
        ConversionCase{"OtherWindowsLetters", "ŠšŽžŒœŸƒˆ˜‰‹›†‡•™", true,
                       "\x8A\x9A\x8E\x9E\x8C\x9C\x9F\x83\x88\x98\x89\x8B\x9B\x86\x87\x95\x99"},
        // U+0080-U+009F are controls in Unicode, and Windows-1252 uses those bytes otherwise.
        ConversionCase{"C1ControlsHaveNoCode", "\xC2\x80\xC2\x9F", true, "??"},
        ConversionCase{"CharactersBeyondBecomeOneQuestionMarkEach", "a✓b😀c", true, "a?b?c"},
        ConversionCase{"StrayContinuationByte", "a\x80z", false, "a?z"},
        ConversionCase{"TruncatedAtEnd", "ab\xE2\x82", false, "ab??"},
        ConversionCase{"TruncatedBeforeAscii", "\xC3z", false, "?z"},
        ConversionCase{"OverlongSlash", "\xC0\xAF", false, "??"},
        ConversionCase{"OverlongThreeBytes", "\xE0\x80\xAF", false, "???"},
        ConversionCase{"Surrogate", "\xED\xA0\x80", false, "???"},
        ConversionCase{"AboveUnicode", "\xF4\x90\x80\x80", false, "????"},
        ConversionCase{"HighestCharacter", "\xF4\x8F\xBF\xBF", true, "?"},
        ConversionCase{"Windows1252BytesAreNotUtf8", "M\xFCller", false, "M?ller"},
        ConversionCase{"NulKept", std::string("a\0b", 3), true, std::string("a\0b", 3)}));

// Every byte there and back: the 251 with a character come back as they were, the five
// without one (left as C1 controls) become '?' as any other character outside the code page.
TEST(Utf8FromCp1252, EveryByteThereAndBack) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = utf8FromCp1252(byte);
        EXPECT_TRUE(isValidUtf8(utf8)) << b;
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        // For example, 0x80 becomes the three bytes of the euro sign and must come back as the
        // single byte 0x80.
        EXPECT_EQ(cp1252FromUtf8(utf8), undefined ? "?" : byte) << b;
    }
    // A fixed text is needed too, since the round trip alone would also pass if both directions
    // shared the same wrong mapping.
    EXPECT_EQ(utf8FromCp1252("Gr\xFC\xDF"
                             "e \x80 \x96"),
              "Grüße € –");
}

}  // namespace
}  // namespace lw
