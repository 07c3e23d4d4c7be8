/*
 * Checks how the hexadecimal text part of a POCSAG message becomes the lines shown under an alarm.
 * Each case gives the raw digits, with or without a line end, and the complete list of lines
 * expected back, so order and count matter as well as content. Reports of deleted characters come
 * first and carry the time from kStamp; the decoded text follows, indented and cut into pieces.
 */
#include "alarms/pocsag_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "message_text.h"

namespace lw {
namespace {

using namespace std::string_literals;
using test::hexOf;
using test::kStamp;

// Code 127 is the pair 7F. Date and time repeat kStamp and have to change with it.
const std::string kReport = "12.03.2011 18:05:12 -  127 ist aufgetreten";

std::string indented(std::string_view piece) {
    return "     " + std::string(piece);
}

struct TextCase {
    const char* name;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
    std::string textPart;
    std::vector<std::string> lines;
};

class PocsagTextLinesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PocsagTextLinesTest, DecodesText) {
    EXPECT_EQ(pocsagTextLines(GetParam().textPart, kStamp), GetParam().lines);
}

// The longest piece that fits on one line, not counting the five blanks of indentation.
const std::string k44(44, 'x');

// Digits are taken in pairs from the start, and a character that is no capital hex digit counts as
// zero. So "4a" is 40, an '@', and "41 4243" splits into 41, 04, 24 and a lone 3: 'A', a dropped
// control character, '$', and nothing for the rest. Of the end markers EM is looked for first,
// then EOT, then FF, wherever they stand, so an FF before an EM remains as text. A hundred
// characters give pieces of 44, 44 and 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, PocsagTextLinesTest,
    ::testing::Values(
        TextCase{"Plain", "48616C6C6F2057656C74\r\n", {"     Hallo Welt"}},
        TextCase{"LineEndOnly", "\r\n", {}}, TextCase{"Empty", "", {}},
        TextCase{"DeleteAlone", "7F\r\n", {kReport}},
        TextCase{
            "DeleteReportedAndRemoved", "4142437F443C454F543E5858\r\n", {kReport, "     ABCD"}},
        TextCase{"EveryDeleteReportedFirst", "417F427F43\r\n", {kReport, kReport, "     ABC"}},
        TextCase{"ControlCharacterDropped", "1B41\r\n", {"     A"}},
        TextCase{"LowerCaseCountsZero", "4a\r\n", {"     @"}},
        TextCase{"CapitalLetterDigit", "4A\r\n", {"     J"}},
        TextCase{"BlanksDoNotRealignPairs", "41 4243\r\n", {"     A$"}},
        TextCase{"HighCodesKept", "E4F6FC\r\n", {"     \xE4\xF6\xFC"}},
        TextCase{"OddLengthGivesNoStrayCharacter", "414\r\n", {"     A"}},
        TextCase{"WithoutLineEnd", "41", {"     A"}},
        // A LF alone ends the line too; paired with the last digit it would read as '@'.
        TextCase{"OddLengthWithLfGivesNoStrayCharacter", "414\n", {"     A"}},
        TextCase{"LfOnlyLineEnd", "4142\n", {"     AB"}},
        TextCase{"DecodedCrLfNulTabLeftOut", hexOf("A\r\nB\0C\tD"s) + "\r\n", {"     ABCD"}},
        TextCase{"EmFirstShowsNothing", hexOf("<EM>Text") + "\r\n", {}},
        TextCase{"EmWinsOverEarlierFf", hexOf("a<FF>b<EM>c") + "\r\n", {"     a<FF>b"}},
        TextCase{"EmWinsOverEarlierEot", hexOf("a<EOT>b<EM>c") + "\r\n", {"     a<EOT>b"}},
        TextCase{"EotWinsOverEarlierFf", hexOf("a<FF>b<EOT>c") + "\r\n", {"     a<FF>b"}},
        TextCase{"FfAlone", hexOf("ab<FF>c<FF>d") + "\r\n", {"     ab"}},
        TextCase{"Exactly44", hexOf(k44) + "\r\n", {indented(k44)}},
        TextCase{"FortyFiveGiveTwoLines", hexOf(k44 + "q") + "\r\n", {indented(k44), "     q"}},
        TextCase{"BlankPiecesShown",
                 hexOf(std::string(44, ' ') + "q") + "\r\n",
                 {indented(std::string(44, ' ')), "     q"}},
        TextCase{"HundredCharactersNoLimit",
                 hexOf(std::string(100, 'z')) + "\r\n",
                 {indented(std::string(44, 'z')), indented(std::string(44, 'z')),
                  indented(std::string(12, 'z'))}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
