/*
 * Feeds ZVEI messages with a fixed stamp to zveiAlarmLines and compares the two strings it
 * returns, the output line and the extra text chosen by the alarm type. One table serves two
 * parameterised tests: the first passes the message as written, the second strips its line end and
 * tries it bare, with CR LF and with LF. The messages are laid out by column, so a case can cut a
 * line short or put a control character into a field.
 */
#include "alarms/zvei_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/text.h"
#include "message_text.h"

namespace lw {
namespace {

using namespace std::string_literals;
using test::kStamp;
using test::layout;

struct ZveiCase {
    const char* name;
    // Lets a failed case be reported by its name instead of a dump of the struct. GoogleTest finds
    // it through the argument type, so it has to stay a friend or in the same namespace.
    friend void PrintTo(const ZveiCase& c, std::ostream* os) { *os << c.name; }
    std::string message;
    std::string first;
    // Empty for a type other than 1, 2 or 3, and when the line ends before the type.
    std::string extraText;
};

class ZveiAlarmLinesTest : public ::testing::TestWithParam<ZveiCase> {};

TEST_P(ZveiAlarmLinesTest, BuildsLines) {
    const ZveiLines lines = zveiAlarmLines(GetParam().message, kStamp);
    EXPECT_EQ(lines.first, GetParam().first);
    EXPECT_EQ(lines.extraText, GetParam().extraText);
}

// The same message ended by CR LF, by LF alone or not at all gives the same lines.
TEST_P(ZveiAlarmLinesTest, LineEndNeverReachesTheLines) {
    // Cases bring different line ends of their own, so these come off first; otherwise content +
    // "\r\n" would carry two.
    const std::string content(withoutLineEnd(GetParam().message));
    for (const std::string& message : {content, content + "\r\n", content + "\n"}) {
        const ZveiLines lines = zveiAlarmLines(message, kStamp);
        EXPECT_EQ(lines.first, GetParam().first) << testing::PrintToString(message);
        EXPECT_EQ(lines.extraText, GetParam().extraText) << testing::PrintToString(message);
    }
}

// The code fills columns 18 to 22 and the type stands in 24. The views carry their length, so a
// NUL inside the code reaches the message.
std::string zvei(std::string_view channel, std::string_view code, std::string_view type) {
    return layout(24, {{1, "300:"}, {16, channel}, {18, code}, {24, type}}) + "\r\n";
}

// Fixed in width and not padded to a column: a code cut to "12-3" moves the date two columns to
// the left.
const std::string kTail = "                 12.03.2011 - 18:05:12";  // 17 blanks before the date

// The dash follows the second code character and stays even without a code, as in "SK0: -". A
// control character becomes one blank and keeps its place: 1, tab, 3, CR, 5 gives "1 -3 5".
INSTANTIATE_TEST_SUITE_P(
    Cases, ZveiAlarmLinesTest,
    ::testing::Values(
        ZveiCase{"WithWakeTone", zvei("2", "12345", "1"), "SK2: 12-345" + kTail, "mit Weckton"},
        ZveiCase{"FireSiren", zvei("2", "12345", "2"), "SK2: 12-345" + kTail, "Sirenenalarm Feuer"},
        ZveiCase{"SirenTest", zvei("7", "98765", "3"), "SK7: 98-765" + kTail, "Sirenenalarm Probe"},
        ZveiCase{"UnknownType", zvei("2", "12345", "4"), "SK2: 12-345" + kTail, ""},
        ZveiCase{"BlankType", zvei("2", "12345", " "), "SK2: 12-345" + kTail, ""},
        ZveiCase{"TypeMissing", layout(22, {{1, "300"}, {16, "2"}, {18, "12345"}}),
                 "SK2: 12-345" + kTail, ""},
        ZveiCase{"ChannelNotADigit", zvei("x", "12345", "1"), "SK0: 12-345" + kTail, "mit Weckton"},
        ZveiCase{"CodeCutShort", layout(20, {{1, "300"}, {16, "2"}, {18, "123"}}),
                 "SK2: 12-3" + kTail, ""},
        ZveiCase{"OnlyTheKind", "300", "SK0: -" + kTail, ""},
        // A short line used to carry its line end into the middle of the output line.
        ZveiCase{"ShortLineWithCrLf", layout(20, {{1, "300"}, {16, "2"}, {18, "123"}}) + "\r\n",
                 "SK2: 12-3" + kTail, ""},
        ZveiCase{"ShortLineWithLf", layout(19, {{1, "300"}, {16, "2"}, {18, "12"}}) + "\n",
                 "SK2: 12-" + kTail, ""},
        ZveiCase{"TypeLineEndedByLf",
                 layout(24, {{1, "300:"}, {16, "3"}, {18, "12345"}, {24, "2"}}) + "\n",
                 "SK3: 12-345" + kTail, "Sirenenalarm Feuer"},
        ZveiCase{"NulInCode", zvei("2", "12\0"s + "45", "1"), "SK2: 12- 45" + kTail, "mit Weckton"},
        ZveiCase{"TabAndCrInCode", zvei("2", "1\t3\r5", "1"), "SK2: 1 -3 5" + kTail, "mit Weckton"},
        ZveiCase{"LfInCode", zvei("2", "12\n45", "4"), "SK2: 12- 45" + kTail, ""},
        ZveiCase{"ControlAsType", zvei("2", "12345", "\x01"), "SK2: 12-345" + kTail, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// "SK5: 54-321" has 11 characters and 17 blanks follow, so the date begins at index 28, which is
// column 29.
TEST(ZveiAlarmLines, DateStandsAtColumn29WithOneDigitChannel) {
    const ZveiLines lines = zveiAlarmLines(zvei("5", "54321", "1"), kStamp);
    EXPECT_EQ(lines.first.find(kStamp.date), 28U);
}

}  // namespace
}  // namespace lw
