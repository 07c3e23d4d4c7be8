// Alarms as data: the fields the rules and the forwarding read, taken from the same positions
// the lines use, with names and status texts from the tables.
#include "alarms/alarm_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// The names commands, topics, the history and alarme.csv use: each kind has one, and its
// name gives it back.
TEST(AlarmKindName, EachKindByItsName) {
    const struct {
        AlarmKind kind;
        const char* name;
    } cases[] = {{AlarmKind::Zvei, "zvei"},
                 {AlarmKind::Fms, "fms"},
                 {AlarmKind::Pocsag, "pocsag"},
                 {AlarmKind::Probe, "probe"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(alarmKindName(c.kind), c.name);
        EXPECT_EQ(alarmKindFromName(c.name), c.kind) << c.name;
    }
    for (const char* unknown : {"", "Probe", "probealarm", "zvei "}) {
        EXPECT_FALSE(alarmKindFromName(unknown)) << '"' << unknown << '"';
    }
    // The history stores the number: a probe is 3, and the kinds before it keep theirs.
    EXPECT_EQ(static_cast<int>(AlarmKind::Probe), 3);
    EXPECT_FALSE(aliasKindOf(AlarmKind::Probe));
    EXPECT_EQ(aliasKindOf(AlarmKind::Pocsag), AliasKind::Pocsag);
}

TEST(ProbeEvent, MarkedAsProbeWithTheLineTheListShows) {
    const AlarmEvent e = probeEvent(test::kStamp, "Leitstelle Nord");
    EXPECT_EQ(e.kind, AlarmKind::Probe);
    EXPECT_EQ(e.code, "PROBE");
    EXPECT_EQ(e.name, "Probealarm");
    EXPECT_EQ(e.text, "Probealarm ausgel\xF6st von Leitstelle Nord");
    EXPECT_EQ(e.line, "12.03.2011 18:05:12 - Probealarm ausgel\xF6st von Leitstelle Nord");
    EXPECT_EQ(e.lines, std::vector<std::string>{e.line});
    EXPECT_TRUE(e.shown);
    EXPECT_FALSE(e.duplicate);
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.raw, "");
    EXPECT_EQ(e.stamp.date, test::kStamp.date);
}

// Who raised it comes from outside: converted as all text inside, never able to break the line
// or run on without end.
TEST(ProbeEvent, WhoRaisedItIsOneTameStretchOfTheLine) {
    const std::string sixty(kProbeWhoLength, 'x');
    const struct {
        const char* name;
        std::string who;
        std::string shown;  // Windows-1252, after "ausgelöst von "
    } cases[] = {
        {"umlauts in UTF-8", "J\xC3\xBCrgen M\xC3\xBCller", "J\xFCrgen M\xFCller"},
        {"euro sign", "\xE2\x82\xAC-Test", "\x80-Test"},
        {"outside Windows-1252", "\xE4\xB8\xAD", "?"},
        {"line end and escape", "Wache\r\n12:00:00 - Alarm\x1b[2J", "Wache  12:00:00 - Alarm [2J"},
        {"malformed UTF-8",
         "a\xFF"
         "b",
         "a?b"},
        {"blanks around", "  Nord  ", "Nord"},
        {"empty", "", "unbekannt"},
        {"only controls", "\t\n", "unbekannt"},
        {"as long as kept", sixty, sixty},
        {"longer is cut", sixty + "yyy", sixty},
        // Cut by characters: a two-byte character at the end is kept whole or not at all.
        {"cut between characters", std::string(kProbeWhoLength - 1, 'x') + "\xC3\xA4\xC3\xA4",
         std::string(kProbeWhoLength - 1, 'x') + "\xE4"},
    };
    const std::string head = "12.03.2011 18:05:12 - Probealarm ausgel\xF6st von ";
    for (const auto& c : cases) {
        const AlarmEvent e = probeEvent(test::kStamp, c.who);
        EXPECT_EQ(e.line, head + c.shown) << c.name;
        EXPECT_EQ(e.text, "Probealarm ausgel\xF6st von " + c.shown) << c.name;
    }
}

}  // namespace
}  // namespace lw
