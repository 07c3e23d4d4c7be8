// Alarms as data: the fields the rules and the forwarding read, taken from the same positions
// the lines use, with names and status texts from the tables.
#include "alarms/alarm_event.h"

#include <gtest/gtest.h>

#include <memory>

#include "alarm_stream.h"
#include "message_text.h"
#include "names/alias_file.h"

namespace lw {
namespace {

NameDisplay names() {
    auto t = std::make_shared<NameTables>();
    t->zvei = readAliasFile("zvei,description\n12345,FF Musterstadt\n", AliasKind::Zvei, "z").table;
    t->fms = readAliasFile("fms,description\n62350001,HLF 20\n", AliasKind::Fms, "f").table;
    t->pocsag = readAliasFile("ric,description\n1234567D,Einsatz\n", AliasKind::Pocsag, "p").table;
    // The events carry names even where the lines do not show them.
    return {t, false, false};
}

TEST(AlarmEvent, ZveiFields) {
    const AlarmEvent e =
        zveiEvent(test::zveiLine(2, 12345, 1) + "\r\n", test::kStamp, "L", names());
    EXPECT_EQ(e.kind, AlarmKind::Zvei);
    EXPECT_EQ(e.channel, 2);
    EXPECT_EQ(e.code, "12345");
    EXPECT_EQ(e.alarmType, '1');
    EXPECT_EQ(e.name, "FF Musterstadt");
    EXPECT_EQ(e.raw, test::zveiLine(2, 12345, 1));
    EXPECT_EQ(e.line, "L");
    EXPECT_EQ(e.stamp.time, test::kStamp.time);
}

TEST(AlarmEvent, FmsFieldsWithTextAndStatusText) {
    const AlarmEvent e =
        fmsEvent(test::fmsLine(1, 3, "ABC#DE") + "\r\n", test::kStamp, "L", names());
    EXPECT_EQ(e.kind, AlarmKind::Fms);
    EXPECT_EQ(e.code, "62350001");
    EXPECT_EQ(e.status, '3');
    EXPECT_EQ(e.direction, '0');
    EXPECT_EQ(e.tki, '1');
    EXPECT_EQ(e.text, "ABC#DE");
    EXPECT_EQ(e.name, "HLF 20");
    EXPECT_FALSE(e.statusText.empty());
}

TEST(AlarmEvent, PocsagFieldsTextCutAtTheEndTag) {
    const AlarmEvent e = pocsagEvent(test::pocsagLine(1234567, 3, "Brand<EOT>rest") + "\r\n",
                                     test::kStamp, "L", names());
    EXPECT_EQ(e.kind, AlarmKind::Pocsag);
    EXPECT_EQ(e.code, "1234567");
    EXPECT_EQ(e.function, 3);
    EXPECT_EQ(e.subAddress, 'D');
    EXPECT_EQ(e.text, "Brand");
    EXPECT_EQ(e.name, "Einsatz");
}

TEST(AlarmEvent, ShortAndOddMessagesGiveEmptyFields) {
    const AlarmEvent z = zveiEvent("300", test::kStamp, "", {});
    EXPECT_EQ(z.code, "");
    EXPECT_EQ(z.alarmType, ' ');
    const AlarmEvent p = pocsagEvent("320:2010-12-13 1 1234567 x", test::kStamp, "", {});
    EXPECT_EQ(p.function, -1);
    EXPECT_EQ(p.subAddress, ' ');
    EXPECT_EQ(p.text, "");
    // A control character in a field never reaches a rule or a payload as such.
    const AlarmEvent c = zveiEvent(
        "300:2010-12-13 1 12\x1b"
        "45 1",
        test::kStamp, "", {});
    EXPECT_EQ(c.code, "12 45");
}

}  // namespace
}  // namespace lw
