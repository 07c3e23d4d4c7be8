/*
 * Checks how one fixed-position FMS message turns into a status line, indented text lines and a
 * window action. Messages built by fms() or layout() go to fmsStatusLines with a remote control
 * identifier and a fixed stamp, and the returned FmsLines is compared. Parameterized suites cover
 * the header fields, the splitting of the text and the remote control. The text travels as
 * hexadecimal digits, so it can carry control characters, which must come out as blanks.
 */
#include "alarms/fms_lines.h"

#include <gmock/gmock.h>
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
using test::layout;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Matches no identifier sent in the tests that use it, so their messages ask for no window action.
constexpr std::string_view kRemote = "6799ABCD";
const std::string kStampTail = "    12.03.2011 - 18:05:12";

// One FMS message: fields at their positions, the text from character 35 on.
std::string fms(std::string_view id = "62351234", std::string_view status = "3",
                std::string_view direction = "0", std::string_view tki = "1",
                std::string_view text = "") {
    // Positions count from 1. Without text the result has exactly 34 characters, so a test can
    // append digits of its own from position 35.
    return layout(34, {{1, "310:"},
                       {16, "1"},
                       {18, id},
                       {27, status},
                       {31, direction},
                       {33, tki},
                       {34, ":"},
                       {35, text}});
}

// The five blanks come on top of the 44 characters at which text without a hash is cut.
std::string indented(std::string_view piece) {
    return "     " + std::string(piece);
}

TEST(FmsStatusLines, ShowsStatusAndTextSplitAtHash) {
    // The digits 414243234445 decode to ABC#DE, 23 being the hash.
    const FmsLines lines =
        fmsStatusLines(fms("62351234", "3", "0", "1", "414243234445"), kRemote, kStamp);
    EXPECT_EQ(lines.statusLine, "SK1: 6 2 35 1234 3 L III" + kStampTail);
    EXPECT_THAT(lines.textLines, ElementsAre("     ABC", "     DE"));
    EXPECT_EQ(lines.action, WindowAction::None);
}

struct StatusCase {
    // Also ends up in the test's name, so GoogleTest needs it unique in its list and made of
    // letters, digits or underscores.
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case name on failure
    // instead of the bytes of the struct.
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    std::string message;
    std::string statusLine;
};

class FmsStatusLineTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(FmsStatusLineTest, BuildsStatusLine) {
    EXPECT_EQ(fmsStatusLines(GetParam().message, kRemote, kStamp).statusLine,
              GetParam().statusLine);
}

// Numerals fill three columns from the right, so TKI 0 gives two blanks and I, while an unknown 7
// stands unpadded. Direction 0 gives L and anything else F, even a missing one. In the short
// message only 623 arrives: the missing fields are empty but their separators stay, which makes
// three blanks after the 3. A control character inside a field becomes one blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, FmsStatusLineTest,
    ::testing::Values(
        StatusCase{"FromVehicle", fms("62351234", "3", "0", "0"),
                   "SK1: 6 2 35 1234 3 L   I" + kStampTail},
        StatusCase{"ToVehicle", fms("62351234", "3", "1", "2"),
                   "SK1: 6 2 35 1234 3 F  II" + kStampTail},
        StatusCase{"OtherDirectionIsF", fms("62351234", "3", "x", "3"),
                   "SK1: 6 2 35 1234 3 F  IV" + kStampTail},
        StatusCase{"TkiOneIsThree", fms("62351234", "3", "0", "1"),
                   "SK1: 6 2 35 1234 3 L III" + kStampTail},
        StatusCase{"OtherTkiShownAsItIs", fms("62351234", "3", "0", "7"),
                   "SK1: 6 2 35 1234 3 L 7" + kStampTail},
        StatusCase{"FieldsShownAsTheyStand", fms("Ab-_zz99", "x", "0", "0"),
                   "SK1: A b -_ zz99 x L   I" + kStampTail},
        StatusCase{
            "ChannelNotADigit",
            layout(34, {{1, "310:"}, {16, "K"}, {18, "62351234"}, {27, "3"}, {31, "0"}, {33, "0"}}),
            "SK0: 6 2 35 1234 3 L   I" + kStampTail},
        StatusCase{"ShortMessageKeepsBlanks", layout(20, {{1, "310:"}, {16, "1"}, {18, "623"}}),
                   "SK1: 6 2 3   F " + kStampTail},
        StatusCase{"LineEndNotPartOfFields", fms("62351234", "3", "0") + "\r\n",
                   "SK1: 6 2 35 1234 3 L III" + kStampTail},
        StatusCase{"LfNotPartOfFields", fms("62351234", "3", "0") + "\n",
                   "SK1: 6 2 35 1234 3 L III" + kStampTail},
        StatusCase{"ShortMessageWithLf", layout(20, {{1, "310:"}, {16, "1"}, {18, "623"}}) + "\n",
                   "SK1: 6 2 3   F " + kStampTail},
        StatusCase{"ControlsInFieldsAreBlanks", fms("6\t3\0"s + "1234", "\r", "0", "\n"),
                   "SK1: 6   3  1234   L  " + kStampTail}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
    std::string text;  // the decoded text, sent as hexadecimal digits
    std::vector<std::string> lines;
};

class FmsTextLinesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FmsTextLinesTest, SplitsText) {
    const std::string message = fms("62351234", "3", "0", "1", hexOf(GetParam().text));
    EXPECT_EQ(fmsStatusLines(message, kRemote, kStamp).textLines, GetParam().lines);
    // A message at the end of a line brings its line end, which must not add a character.
    EXPECT_EQ(fmsStatusLines(message + "\r\n", kRemote, kStamp).textLines, GetParam().lines);
    EXPECT_EQ(fmsStatusLines(message + "\n", kRemote, kStamp).textLines, GetParam().lines);
}

const std::string k44(44, 'x');
// Twenty full lines, ten of a and ten of b, so that a missing half would show.
const std::string k880 = std::string(440, 'a') + std::string(440, 'b');

// With a hash, pieces may be longer than 44 characters and blank ones vanish; those before the
// last hash are trimmed, while the one after it keeps its blanks, as the two on each side of B
// show. Without a hash the text is cut every 44 characters: 50 give 44 and 6. There a blank piece
// is shown if text follows and dropped if it is the last.
INSTANTIATE_TEST_SUITE_P(
    Cases, FmsTextLinesTest,
    ::testing::Values(
        TextCase{"LeadingHash", "#ABC#DE", {"     ABC", "     DE"}},
        TextCase{"EmptyPiecesGiveNoLine", "A## ##B", {"     A", "     B"}},
        TextCase{"TrailingHash", "ABC#", {"     ABC"}},
        TextCase{"PiecesTrimmed", "  A  #  B  ", {"     A", "       B  "}},
        TextCase{"HashPiecesNotCut",
                 std::string(50, 'y') + "#" + std::string(50, 'z'),
                 {indented(std::string(50, 'y')), indented(std::string(50, 'z'))}},
        TextCase{"Exactly44", k44, {indented(k44)}},
        TextCase{"FortyFiveGiveTwoLines", k44 + "q", {indented(k44), "     q"}},
        TextCase{"FiftyCharacters",
                 std::string(50, 'm'),
                 {indented(std::string(44, 'm')), indented(std::string(6, 'm'))}},
        TextCase{"BlankPieceBeforeTextShown",
                 std::string(44, ' ') + "q",
                 {indented(std::string(44, ' ')), "     q"}},
        TextCase{"BlankLastPieceNotShown", k44 + "   ", {indented(k44)}},
        TextCase{"AtMostTwentyLines", k880 + "LOST",
                 [] {
                     std::vector<std::string> lines;
                     // p runs from 0 to 836 in steps of 44, twenty values in all; LOST would start
                     // a twenty-first line and must be dropped.
                     for (std::size_t p = 0; p < 880; p += 44) {
                         lines.push_back(indented(k880.substr(p, 44)));
                     }
                     return lines;
                 }()},
        // The text decodes to any byte; a control character shows as a blank
        // and counts as one when pieces are trimmed.
        TextCase{"CrLfInTextIsNoLineEnd",
                 "Ende\r\n300:2010-12-13 2 12345 1",
                 {"     Ende  300:2010-12-13 2 12345 1"}},
        TextCase{"NulAndTabAreBlanks", "A\0B\tC"s, {"     A B C"}},
        TextCase{"ControlsAroundHashPiecesTrimmed", "\r\nA\t#\0B\n"s, {"     A", "      B "}},
        TextCase{"ControlPieceBeforeTextShown",
                 std::string(44, '\n') + "q",
                 {indented(std::string(44, ' ')), "     q"}},
        TextCase{"ControlsAloneShowNothing", "\r\n\0"s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One digit is only half a character, so nothing can be decoded; in the second message the two
// extra characters are the line end.
TEST(FmsStatusLines, MessageOf35CharactersHasNoText) {
    const std::string message = fms() + "4";
    ASSERT_EQ(message.size(), 35U);
    EXPECT_THAT(fmsStatusLines(message, kRemote, kStamp).textLines, IsEmpty());
    EXPECT_THAT(fmsStatusLines(fms() + "\r\n", kRemote, kStamp).textLines, IsEmpty());
}

TEST(FmsStatusLines, BlanksAroundDigitsIgnored) {
    EXPECT_THAT(fmsStatusLines(fms() + "  4142  \r\n", kRemote, kStamp).textLines,
                ElementsAre("     AB"));
}

TEST(FmsStatusLines, LastTextLineOfLineEndedMessageHasNoCodeZero) {
    const FmsLines lines = fmsStatusLines(fms() + "41424344\r\n", kRemote, kStamp);
    // ASSERT stops the test if no line came back, because back() on an empty vector is undefined.
    ASSERT_THAT(lines.textLines, ElementsAre("     ABCD"));
    EXPECT_EQ(lines.textLines.back().find('\0'), std::string::npos);
}

struct RemoteCase {
    const char* name;
    friend void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.name; }
    std::string id;
    std::string status;
    std::string remoteControlId;
    WindowAction action;
};

class FmsRemoteControlTest : public ::testing::TestWithParam<RemoteCase> {};

// A message that acts on the window must still yield its lines; 41 decodes to A.
TEST_P(FmsRemoteControlTest, ActsOnWindowAndStillShowsLines) {
    const FmsLines lines = fmsStatusLines(fms(GetParam().id, GetParam().status, "0", "0", "41"),
                                          GetParam().remoteControlId, kStamp);
    EXPECT_EQ(lines.action, GetParam().action);
    EXPECT_FALSE(lines.statusLine.empty());
    EXPECT_THAT(lines.textLines, ElementsAre("     A"));
}

// 6799ABCE differs from the configured 6799ABCD in its last character only, so a comparison of
// fewer characters would fail here. Status 2 shows that a matching identifier alone does nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FmsRemoteControlTest,
    ::testing::Values(
        RemoteCase{"StatusZeroMinimizes", "6799ABCD", "0", "6799ABCD", WindowAction::Minimize},
        RemoteCase{"StatusOneShows", "6799ABCD", "1", "6799ABCD", WindowAction::ShowNormal},
        RemoteCase{"OtherStatusDoesNothing", "6799ABCD", "2", "6799ABCD", WindowAction::None},
        RemoteCase{"OtherIdentifier", "6799ABCE", "0", "6799ABCD", WindowAction::None},
        RemoteCase{"EmptyIdMatchesNothing", "6799ABCD", "0", "", WindowAction::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw
