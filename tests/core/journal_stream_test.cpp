// Which stream is the journal's, and the priority a line of the info line gets there.
#include "core/journal_stream.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(JournalStream, OnlyTheExactDeviceAndInodeMatch) {
    struct Case {
        const char* variable;
        bool matches;
    };
    // One pair matches; the others are each a near miss: a neighbouring inode or device, the two
    // swapped, a part missing, a trailing space, a sign, letters behind the digits, a third
    // number. A lenient number parser would accept several of these.
    const Case cases[] = {
        {"64769:1234567", true},   {"64769:1234568", false}, {"64768:1234567", false},
        {"1234567:64769", false},  {"64769", false},         {"", false},
        {":1234567", false},       {"64769:", false},        {"64769:1234567 ", false},
        {"-64769:1234567", false}, {"64769:12x", false},     {"64769:1234567:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // The device comes first and the inode second, as in the text "64769:1234567".
        EXPECT_EQ(journalStreamMatches(c.variable, 64769, 1234567), c.matches);
    }
}

TEST(JournalStream, InfoLineTextsGetTheirPriority) {
    struct Case {
        const char* text;
        JournalPriority priority;
    };
    // Leading spaces do not change the priority. The two "Selbsttest" lines share their ending,
    // yet the one with "behoben" reports a recovery and must come out as Info, not as a Warning.
    // "Login nicht OK" and "Login OK" form a similar pair. A text that fits nothing, even an empty
    // one, is Info.
    const Case cases[] = {
        {"Fehler: tmrRead_Timer: Kann nicht schreiben", JournalPriority::Error},
        {"  Fehler beim Start", JournalPriority::Error},
        {"Verbindung nicht möglich", JournalPriority::Warning},
        {" Login nicht OK", JournalPriority::Warning},
        {"leitwerk.ini [Alarmierung] DoppelSek=-5 ist ungültig (0 bis 3600), es gilt 10",
         JournalPriority::Warning},
        {"Seit 60 Minuten kein Alarm empfangen", JournalPriority::Warning},
        {"Verbindung getrennt - neuer Versuch in 30 s", JournalPriority::Warning},
        {"Selbsttest: kein Benachrichtigungsdienst", JournalPriority::Warning},
        {"Selbsttest behoben: kein Benachrichtigungsdienst", JournalPriority::Info},
        {"Verbindung zu FUNKWART OK", JournalPriority::Info},
        {" Login OK", JournalPriority::Info},
        {"Warten - Verbindungsversuch zu Server 127.0.0.1", JournalPriority::Info},
        {"", JournalPriority::Info},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(infoPriority(c.text), c.priority);
    }
}

}  // namespace
}  // namespace lw
