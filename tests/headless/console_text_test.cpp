// The text the face without a window writes: UTF-8, one line per LF, no control characters.
#include "headless/console_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lw {
namespace {

// Checks how Windows-1252 text becomes UTF-8 for a terminal or log. A table of entries runs
// through consoleLines, which may yield several lines, and single calls cover statusLine and
// singleLine, which fold everything into one.
struct LinesCase {
    const char* name;
    std::string entry;
    std::string written;
};

TEST(ConsoleTextTest, EntriesBecomeWholeUtf8Lines) {
    // CR LF inside an entry ends a line, while any other control character or undefined byte
    // becomes one blank each. The NUL case gives its length, 10, because the literal would
    // otherwise end at the NUL.
    const LinesCase cases[] = {
        {"alarm line", "SK2: 23-456                 13.12.2026 - 08:15:00",
         "SK2: 23-456                 13.12.2026 - 08:15:00\n"},
        {"Windows-1252 letters",
         "     Einr\xFC"
         "cken/Abbruch \x80 \x84Gr\xFC\xDF"
         "e\x93",
         "     Einrücken/Abbruch € „Grüße“\n"},
        {"start line: CR LF in front ends a line, as in AW.dat",
         "\r\n  Start Leitwerk 13.12.2026 08:15:00", "\n  Start Leitwerk 13.12.2026 08:15:00\n"},
        {"CR LF at the end", "Brand\r\n", "Brand\n\n"},
        {"lone CR and LF in an alarm text", "Brand\rHalle\n3", "Brand Halle 3\n"},
        {"LF CR is no line end", "a\n\rb", "a  b\n"},
        {"terminal escape", "\x1B[2J\x1B]0;x\x07 Alarm", " [2J ]0;x  Alarm\n"},
        {"NUL, DEL and the undefined bytes 81 8D 8F 90 9D",
         std::string("a\0b\x7F\x81\x8D\x8F\x90\x9Dz", 10), "a b      z\n"},
        {"tab stays", "a\tb", "a\tb\n"},
        {"empty entry", "", "\n"},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(consoleLines(c.entry), c.written);
    }
}

TEST(ConsoleTextTest, StatusLinesCarryDateAndTime) {
    const Stamp stamp{"14.12.2026", "08:15:00"};
    EXPECT_EQ(statusLine(stamp, "Verbindung zu FUNKWART OK"),
              "14.12.2026 08:15:00 Verbindung zu FUNKWART OK\n");
    EXPECT_EQ(statusLine(stamp, "  Verbindung erfolgreich zu 127.0.0.1  "),
              "14.12.2026 08:15:00 Verbindung erfolgreich zu 127.0.0.1\n");
    // Unlike in consoleLines, CR LF gives two blanks here, so a status stays on one line.
    EXPECT_EQ(statusLine(stamp, "Ung\xFCltige Server-IP\r\n\"x\""),
              "14.12.2026 08:15:00 Ungültige Server-IP  \"x\"\n");
    // An empty text still leaves the blank behind the time.
    EXPECT_EQ(statusLine(stamp, ""), "14.12.2026 08:15:00 \n");
    EXPECT_EQ(singleLine("  Test 4711\n(OK) \xFC  "), "Test 4711 (OK) ü");
}

}  // namespace
}  // namespace lw
