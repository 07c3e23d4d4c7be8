// The topic and the JSON message of each kind of alarm, as receivers read them; outside data
// never changes where a message goes.
#include "alarms/alarm_payload.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "../alarms/alarm_stream.h"
#include "names/alias_file.h"

namespace lw {
namespace {

// Builds one entry for each kind: code 12345, identifier 62350001 and address 1234567D. The POCSAG
// key ends in the function letter, so it fits a line with function digit 3, which the first POCSAG
// case sends. Cases that pass {} instead of these tables expect an empty description.
NameDisplay names() {
    auto t = std::make_shared<NameTables>();
    t->zvei = readAliasFile("zvei,description\n12345,FF Musterstadt\n", AliasKind::Zvei, "z").table;
    t->fms = readAliasFile("fms,description\n62350001,HLF 20\n", AliasKind::Fms, "f").table;
    t->pocsag =
        readAliasFile("ric,description\n1234567D,Vollalarm\n", AliasKind::Pocsag, "p").table;
    // Both flags are false, yet the cases below expect description and statusText to be filled:
    // the message takes them from the tables even when the display of names and status texts is
    // off.
    return {t, false, false};
}

// Turns a message into an object, so that two messages compare by fields and values, whatever
// their order and white space. Text that doesn't parse gives an empty object; the check of the
// error is what keeps two broken texts from passing as equal.
QJsonObject parsed(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// One row of the table below. The event is built before the check, so a row covers both the
// parsing of the line and what topic and message make of it.
struct PayloadCase {
    const char* name;
    AlarmEvent event;
    const char* topic;
    std::string json;  // the whole expected message, in any order of fields
};

// Each row states the complete message, so a field that is added, dropped or renamed fails here
// and has to be entered in every row of its kind.
TEST(AlarmPayload, TopicAndMessageOfEachKind) {
    // Central European time with its summer time, without relying on installed zone files.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library read TZ again. With this rule 14 December lies at +01:00 and 1 July at
    // +02:00, the two offsets expected below. The setting holds for the whole process, not just
    // this test.
    tzset();
    const Stamp winter{"14.12.2026", "08:15:00"};
    const Stamp summer{"01.07.2026", "23:59:59"};
    // The literal is split because the letter e is a hex digit and would be read as part of the
    // escape. Byte DF is ß in Windows-1252; msg must carry it as UTF-8, while raw keeps the hex
    // digits of the line.
    const std::string pocsagLine = test::pocsagLine(1234567, 3,
                                                    "Stra\xDF"
                                                    "e gesperrt");
    // Written by hand because fmsLine has a fixed direction 0 and tsi 1. Here the fields behind
    // the status are 1 and 2, which must read as Leitstelle->Fahrzeug and II.
    const std::string fmsOut = "310:2010-12-13 2 62350002 7   1 2 ";

    // There is no 31 February and "x" is no time, so the timestamp must come out empty instead of
    // as some neighbouring day. The id and the repeat mark are set by hand, as zveiEvent leaves
    // them empty and false.
    AlarmEvent duplicate = zveiEvent(test::zveiLine(1, 12345, 2), {"31.02.2026", "x"}, "", names());
    duplicate.duplicate = true;
    duplicate.id = "0193c1f2-7a3b-7c4d-9e8f-0123456789ab";
    // Topics are compared by exact case, so 6235abcd and 6235ABCD would be two topics. The topic
    // therefore uses upper case, while the fms field and raw keep what was received.
    const std::string fmsLower = "310:2010-12-13 1 6235abcd 2   0 3 ";

    // A missing or unreadable function gives null, not 0, since 0 is a valid function. Function 3
    // adds D to the POCSAG topic; 5 and 8 leave the bare address there, though functionChar is
    // still filled. In the code 1+#/ä the last four characters each become an underscore, so it
    // stays a single level.
    const PayloadCase cases[] = {
        {"ZVEI with name and type", zveiEvent(test::zveiLine(2, 12345, 1), winter, "", names()),
         "leitwerk/alarm/zvei/12345",
         R"({"id":"","type":"zvei","timestamp":"2026-12-14T08:15:00+01:00","channel":2,
             "zvei":"12345","alarmType":"1","alarmTypeText":"mit Weckton",
             "description":"FF Musterstadt","duplicate":false,"raw":"300:2010-12-13 2 12345 1"})"},
        {"FMS from the vehicle with text and status text",
         fmsEvent(test::fmsLine(1, 3, "Einsatz#Nord"), summer, "", names()),
         "leitwerk/alarm/fms/62350001",
         R"({"id":"","type":"fms","timestamp":"2026-07-01T23:59:59+02:00","channel":1,"fms":"62350001",
             "status":"3","direction":"0","directionText":"Fahrzeug->Leitstelle","tsi":"1","tsiText":"III",
             "statusText":"Einsatz übernommen","text":"Einsatz#Nord","description":"HLF 20",
             "duplicate":false,"raw":")" +
             test::fmsLine(1, 3, "Einsatz#Nord") + R"("})"},
        {"FMS to the vehicle, no name", fmsEvent(fmsOut, winter, "", {}),
         "leitwerk/alarm/fms/62350002",
         R"({"id":"","type":"fms","timestamp":"2026-12-14T08:15:00+01:00","channel":2,"fms":"62350002",
             "status":"7","direction":"1","directionText":"Leitstelle->Fahrzeug","tsi":"2","tsiText":"II",
             "statusText":"","text":"","description":"","duplicate":false,
             "raw":"310:2010-12-13 2 62350002 7   1 2 "})"},
        {"POCSAG with function and Windows-1252 text", pocsagEvent(pocsagLine, winter, "", names()),
         "leitwerk/alarm/pocsag/1234567D",
         R"({"id":"","type":"pocsag","timestamp":"2026-12-14T08:15:00+01:00","channel":1,"ric":"1234567",
             "function":3,"functionChar":"D","msg":"Straße gesperrt","description":"Vollalarm",
             "duplicate":false,"raw":")" +
             pocsagLine + R"("})"},
        {"POCSAG without a function digit",
         pocsagEvent("320:2010-12-13 1 7654321 x ", winter, "", {}),
         "leitwerk/alarm/pocsag/7654321",
         R"({"id":"","type":"pocsag","timestamp":"2026-12-14T08:15:00+01:00","channel":1,"ric":"7654321",
             "function":null,"functionChar":"","msg":"","description":"","duplicate":false,
             "raw":"320:2010-12-13 1 7654321 x "})"},
        {"wildcards, a level separator and no ASCII in the code",
         zveiEvent("300:2010-12-13 1 1+#/\xE4 9", winter, "", {}), "leitwerk/alarm/zvei/1____",
         R"({"id":"","type":"zvei","timestamp":"2026-12-14T08:15:00+01:00","channel":1,"zvei":"1+#/ä",
             "alarmType":"9","alarmTypeText":"","description":"","duplicate":false,
             "raw":"300:2010-12-13 1 1+#/ä 9"})"},
        {"repeat with its id and a stamp that is no date", duplicate, "leitwerk/alarm/zvei/12345",
         R"({"id":"0193c1f2-7a3b-7c4d-9e8f-0123456789ab","type":"zvei","timestamp":"","channel":1,"zvei":"12345","alarmType":"2",
             "alarmTypeText":"Sirenenalarm Feuer","description":"FF Musterstadt",
             "duplicate":true,"raw":"300:2010-12-13 1 12345 2"})"},
        {"FMS identifier in lower case: the topic in upper case, the field as sent",
         fmsEvent(fmsLower, winter, "", {}), "leitwerk/alarm/fms/6235ABCD",
         R"({"id":"","type":"fms","timestamp":"2026-12-14T08:15:00+01:00","channel":1,
             "fms":"6235abcd","status":"2","direction":"0","directionText":"Fahrzeug->Leitstelle",
             "tsi":"3","tsiText":"IV","statusText":"","text":"","description":"",
             "duplicate":false,"raw":"310:2010-12-13 1 6235abcd 2   0 3 "})"},
        {"POCSAG function 5: the digit and what AW.dat shows, no letter in the topic",
         pocsagEvent("320:2010-12-13 1 7654321 5 ", winter, "", {}),
         "leitwerk/alarm/pocsag/7654321",
         R"({"id":"","type":"pocsag","timestamp":"2026-12-14T08:15:00+01:00","channel":1,
             "ric":"7654321","function":5,"functionChar":"F","msg":"","description":"",
             "duplicate":false,"raw":"320:2010-12-13 1 7654321 5 "})"},
        {"POCSAG function 8 shows as 1", pocsagEvent("320:2010-12-13 1 7654321 8 ", winter, "", {}),
         "leitwerk/alarm/pocsag/7654321",
         R"({"id":"","type":"pocsag","timestamp":"2026-12-14T08:15:00+01:00","channel":1,
             "ric":"7654321","function":8,"functionChar":"1","msg":"","description":"",
             "duplicate":false,"raw":"320:2010-12-13 1 7654321 8 "})"},
        // Who raised it is in the message only: the topic is the same for every probe.
        {"probe raised by someone with a slash and a wildcard in the name",
         probeEvent(winter,
                    "Leitstelle S\xC3\xBC"
                    "d/#1"),
         "leitwerk/alarm/probe",
         R"({"id":"","type":"probe","timestamp":"2026-12-14T08:15:00+01:00","channel":0,
             "text":"Probealarm ausgelöst von Leitstelle Süd/#1","description":"Probealarm",
             "duplicate":false,"raw":""})"},
        {"empty code", zveiEvent("300:2010-12-13 1", winter, "", {}), "leitwerk/alarm/zvei/_",
         R"({"id":"","type":"zvei","timestamp":"2026-12-14T08:15:00+01:00","channel":1,"zvei":"",
             "alarmType":"","alarmTypeText":"","description":"","duplicate":false,
             "raw":"300:2010-12-13 1"})"},
    };
    for (const PayloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(alarmTopic("leitwerk", c.event), c.topic);
        const std::string payload = alarmPayload(c.event);
        // Has to be checked on the text itself: parsing drops line breaks between fields, and the
        // expected texts contain some.
        EXPECT_EQ(payload.find('\n'), std::string::npos) << "compact";
        EXPECT_EQ(parsed(payload), parsed(c.json)) << payload;
    }
}

// The input is Windows-1252, so each byte is one character and is replaced by one underscore:
// three bytes E4 DF 80 give three underscores. Blanks inside the text stay, as in "Ab9-_.~ x".
TEST(AlarmPayload, LevelFromTheAlarmKeepsOnlyPrintableAscii) {
    const struct {
        const char* name;
        std::string cp1252;
        const char* level;
    } cases[] = {
        {"printable ASCII stays", "Ab9-_.~ x", "Ab9-_.~ x"},
        {"wildcards and separator", "+#/", "___"},
        {"control characters and DEL", std::string("a\x01\x1F\x7F", 4), "a___"},
        {"Windows-1252 letters and the euro sign", "\xE4\xDF\x80", "___"},
        {"outer blanks dropped, nothing left", "   ", "_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result must not be empty, even for blanks alone, because an empty level would leave
        // two slashes in a row or one at the end of the topic.
        EXPECT_EQ(topicSegment(c.cp1252), c.level);
    }
}

// Unlike in a code, a slash in the prefix is a real separator: "wache/nord" stays two levels. Each
// level is then treated by itself, so "a/+/#" becomes "a/_/_", and an empty prefix becomes "_" so
// that the topic doesn't begin with a slash.
TEST(AlarmPayload, PrefixKeepsItsLevelsButNoWildcards) {
    const AlarmEvent e = zveiEvent(test::zveiLine(1, 12345, 1), test::kStamp, "", {});
    const struct {
        const char* prefix;
        const char* topic;
    } cases[] = {
        {"leitwerk", "leitwerk/alarm/zvei/12345"},
        {"wache/nord", "wache/nord/alarm/zvei/12345"},
        {"a/+/#", "a/_/_/alarm/zvei/12345"},
        {"", "_/alarm/zvei/12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(alarmTopic(c.prefix, e), c.topic);
    }
}

}  // namespace
}  // namespace lw
