// Keys added to and values changed in the text of an INI file, every other byte as it was.
#include "settings/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw {
namespace {

// Feeds changedIniText an INI text with lines to add or to replace and compares the whole result,
// so a byte changed anywhere else fails the test. An IniLineChange names the section, the key, the
// value and the comment that goes above the key when it is new. The second argument lists keys to
// add, the third keys whose value is replaced, and each of the two table tests leaves the other
// list empty. The last test looks at iniValueText alone, which decides when a value gets quotes.
const IniLineChange kTon{"Alarmierung", "Ton", "1", "Ton abspielen"};
const IniLineChange kPort{"MQTT", "Port", "1883", "Port des Brokers"};

TEST(IniText, MissingKeysGoIntoTheirSectionAndNothingElseChanges) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<IniLineChange> added;
        std::string after;
    };
    // A new key goes behind the last key of its section, before any blank line or comment that
    // leads to the next one. A missing section is put at the end after a blank line, except in an
    // empty text. In the CR LF row Port therefore lands in the existing [MQTT] although Ton comes
    // first in the list.
    const Case cases[] = {
        {"empty file",
         "",
         {kTon, kPort},
         "[Alarmierung]\n; Ton abspielen\nTon=1\n\n[MQTT]\n; Port des Brokers\nPort=1883\n"},
        {"into the section, before the blank line and the next section's comment",
         "[Alarmierung]\nDoppelSek=5\n\n; Weiterleitung\n[MQTT]\nServer=x\n",
         {kTon},
         "[Alarmierung]\nDoppelSek=5\n; Ton abspielen\nTon=1\n\n; Weiterleitung\n[MQTT]\n"
         "Server=x\n"},
        {"CR LF kept, also for what is added",
         "; Wache\r\n[MQTT]\r\nServer=x\r\n",
         {kTon, kPort},
         "; Wache\r\n[MQTT]\r\nServer=x\r\n; Port des Brokers\r\nPort=1883\r\n\r\n"
         "[Alarmierung]\r\n; Ton abspielen\r\nTon=1\r\n"},
        {"last line without its line end",
         "[MQTT]\nServer=x",
         {kPort},
         "[MQTT]\nServer=x\n; Port des Brokers\nPort=1883\n"},
        {"new section after a file without line end",
         "[MQTT]\nServer=x",
         {kTon},
         "[MQTT]\nServer=x\n\n[Alarmierung]\n; Ton abspielen\nTon=1\n"},
        {"section named twice: its last occurrence",
         "[MQTT]\nServer=x\n[Anzeige]\nNamen=1\n[MQTT]\nTLS=0\n",
         {kPort},
         "[MQTT]\nServer=x\n[Anzeige]\nNamen=1\n[MQTT]\nTLS=0\n; Port des Brokers\nPort=1883\n"},
        {"byte order mark, blanks around the name, umlauts",
         "\xEF\xBB\xBF[ MQTT ]\n; Br\xC3\xBC"
         "cke\nServer=stra\xC3\x9F"
         "e\n",
         {kPort},
         "\xEF\xBB\xBF[ MQTT ]\n; Br\xC3\xBC"
         "cke\nServer=stra\xC3\x9F"
         "e\n; Port des Brokers\nPort=1883\n"},
        {"empty section header", "[MQTT]\n", {kPort}, "[MQTT]\n; Port des Brokers\nPort=1883\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changedIniText(c.before, c.added, {}), c.after);
    }
}

TEST(IniText, AReplacedValueChangesOnlyItsOwnLine) {
    struct Case {
        const char* name;
        std::string before;
        IniLineChange replaced;
        std::string after;
    };
    // The empty value shows that the line then ends right after the equals sign: "ClientId =
    // leitwerk-host" becomes "  ClientId =", with the blanks before the sign kept and the one
    // behind it gone.
    const IniLineChange clientId{"MQTT", "ClientId", "", "Client-ID"};
    const Case cases[] = {
        {"blanks around the key kept", "; x\r\n[MQTT]\r\n  ClientId = leitwerk-host\r\nTLS=0\r\n",
         clientId, "; x\r\n[MQTT]\r\n  ClientId =\r\nTLS=0\r\n"},
        {"the same key in another section stays", "[Eigenes]\nClientId=a\n[MQTT]\nClientId=b\n",
         clientId, "[Eigenes]\nClientId=a\n[MQTT]\nClientId=\n"},
        {"the last of two, which QSettings reads", "[MQTT]\nClientId=a\nClientId=b", clientId,
         "[MQTT]\nClientId=a\nClientId="},
        {"a commented-out key is not the key", "[MQTT]\n;ClientId=a\n", clientId,
         "[MQTT]\n; Client-ID\nClientId=\n;ClientId=a\n"},
        {"a value that needs quotes",
         "[MQTT]\nClientId=a\n",
         {"MQTT", "ClientId", " a;b\"c\\ ", ""},
         "[MQTT]\nClientId=\" a;b\\\"c\\\\ \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A replacement whose key is not found is added like a missing key, with its comment; the
        // commented-out row relies on this. A line that is found gets no comment.
        EXPECT_EQ(changedIniText(c.before, {}, {c.replaced}), c.after);
    }
}

TEST(IniText, ValuesAreQuotedOnlyWhereQSettingsWouldReadThemOtherwise) {
    EXPECT_EQ(iniValueText(""), "");
    // Commas alone bring no quotes, so such a list stays in the file as the user would type it.
    EXPECT_EQ(iniValueText("zvei,fms,pocsag"), "zvei,fms,pocsag");
    EXPECT_EQ(iniValueText("postgresql://u@h:5432/db"), "postgresql://u@h:5432/db");
    // The literal is split because the d is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(iniValueText("Wache S\xC3\xBC"
                           "d"),
              "\"Wache S\xC3\xBC"
              "d\"");
    // Unquoted, the semicolon would start a comment and QSettings would read only "a".
    EXPECT_EQ(iniValueText("a;b"), "\"a;b\"");
}

}  // namespace
}  // namespace lw
