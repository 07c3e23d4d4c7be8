// The text of the desktop notification.
#include "alerting/alarm_notice.h"

#include <gtest/gtest.h>

#include <ostream>

#include "../support/alarm_events.h"

namespace lw {
namespace {

struct NoticeCase {
    const char* name;
    AlarmEvent event;
    QString title;
    QString body;
};

void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class Notice : public ::testing::TestWithParam<NoticeCase> {};

// Title and body are compared apart, so a failure shows which of the two is wrong.
TEST_P(Notice, NamesTheAlarmShortly) {
    const AlarmNotice n = alarmNotice(GetParam().event);
    EXPECT_EQ(n.title, GetParam().title);
    EXPECT_EQ(n.body, GetParam().body);
}

// Adds what the event builders leave out. Both texts are Windows-1252 bytes, as the \xFC for ü in
// the cases shows, while the notice must come out as Unicode.
AlarmEvent with(AlarmEvent e, std::string name, std::string statusText = "") {
    e.name = std::move(name);
    e.statusText = std::move(statusText);
    return e;
}

// The title is the name if there is one, else the code with its sub-address. FMS adds the status
// text, or Status and its character when there is none: 62350001 with 'A' gives 62350001: Status
// A. The body is the alarm's text without outer blanks, so " Brand " becomes Brand; without a text
// the whole log line stands in.
INSTANTIATE_TEST_SUITE_P(
    Cases, Notice,
    ::testing::Values(
        NoticeCase{"ZveiNamed",
                   with(test::zveiAlarm("12345"),
                        "FF M\xFC"
                        "hlheim"),
                   QString::fromUtf8("FF Mühlheim"), "12.03.2011 18:05:12 ZVEI 12345"},
        NoticeCase{"ZveiUnnamed", test::zveiAlarm("12345"), "12345",
                   "12.03.2011 18:05:12 ZVEI 12345"},
        NoticeCase{"FmsNameAndStatusText",
                   with(test::fmsAlarm("62350001", '3'), "HLF 20",
                        "Einsatz \xFC"
                        "bernommen"),
                   QString::fromUtf8("HLF 20: Einsatz übernommen"),
                   "12.03.2011 18:05:12 FMS 62350001"},
        NoticeCase{"FmsCodeAndStatusWithText", test::fmsAlarm("62350001", 'A', " Brand "),
                   "62350001: Status A", "Brand"},
        NoticeCase{"PocsagWithSubAddress", test::pocsagAlarm("1234567", 'B', "F3 Feuer"),
                   "1234567B", "F3 Feuer"},
        NoticeCase{"PocsagNamed", with(test::pocsagAlarm("1234567", ' ', "Probe"), "Wehr"), "Wehr",
                   "Probe"}));

}  // namespace
}  // namespace lw
