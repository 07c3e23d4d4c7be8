#include "alarms/zvei_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "message_text.h"

namespace lw {
namespace {

using test::kStamp;
using test::layout;

struct ZveiCase {
    const char* name;
    friend void PrintTo(const ZveiCase& c, std::ostream* os) { *os << c.name; }
    std::string message;
    std::string first;
    std::string extraText;
};

class ZveiAlarmLinesTest : public ::testing::TestWithParam<ZveiCase> {};

TEST_P(ZveiAlarmLinesTest, BuildsLines) {
    const ZveiLines lines = zveiAlarmLines(GetParam().message, kStamp);
    EXPECT_EQ(lines.first, GetParam().first);
    EXPECT_EQ(lines.extraText, GetParam().extraText);
}

std::string zvei(std::string_view channel, std::string_view code, std::string_view type) {
    return layout(24, {{1, "300:"}, {16, channel}, {18, code}, {24, type}}) + "\r\n";
}

const std::string kTail = "                 12.03.2011 - 18:05:12";  // 17 blanks before the date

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
        ZveiCase{"OnlyTheKind", "300", "SK0: -" + kTail, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZveiAlarmLines, DateStandsAtColumn29WithOneDigitChannel) {
    const ZveiLines lines = zveiAlarmLines(zvei("5", "54321", "1"), kStamp);
    EXPECT_EQ(lines.first.find(kStamp.date), 28U);
}

}  // namespace
}  // namespace lw
