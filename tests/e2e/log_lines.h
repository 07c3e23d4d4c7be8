#pragma once
// What the end-to-end tests compare: the lines of AW.dat with date and time masked, the alarm
// lines among them, and the output the client's own dispatcher makes of a list of alarms.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../alarms/message_text.h"

namespace lw::e2e {

// The bytes of a file cut at CR LF. tail holds what follows the last CR LF: anything there
// is a line that was not written whole.
struct LogFile {
    std::vector<std::string> lines;
    std::string tail;
};
LogFile splitCrLf(std::string_view bytes);

// Every "dd.MM.yyyy" becomes "TT.MM.JJJJ" and every "hh:mm:ss" becomes "hh:mm:ss".
std::string maskStamps(std::string_view line);

// "dd.MM.yyyy hh:mm:ss - Verbindung zu FUNKWART ...": a connection lost or regained.
bool isOutageLine(std::string_view line);
// "dd.MM.yyyy hh:mm:ss - <n> Zeilen konnten nicht in AW.dat geschrieben werden".
bool isGapLine(std::string_view line);
// What the history store says in AW.dat when it cannot write verlauf.db.
bool isHistoryNotice(std::string_view line);
// The lines the client writes about itself rather than about an alarm: the blank line and the
// start line, the closing line, the disconnect line, the give-up line, the outage lines, the
// line that tells of a gap in the log, the history's notices, the self-test's findings.
bool isFrameLine(std::string_view line);

// The masked lines of AW.dat that come from alarms, in file order.
std::vector<std::string> alarmOutput(const LogFile& log);
// The log without what the self-test says of the machine the test runs on (no tray, no sound
// device), for tests that count every line.
LogFile withoutSelfTest(LogFile log);

// The masked output lines the client's dispatcher makes of the alarm lines (without CR LF),
// all filters on, each alarm received on its own.
std::vector<std::string> expectedOutput(const std::vector<std::string>& alarms);

using test::hexOf;

// The login line of user and password as the client sends it, with the simulator's default
// message line.
std::string loginLine(std::string_view user, std::string_view password);

// n alarms of all three kinds and their variants (ZVEI with and without a second line, FMS
// with and without text, POCSAG beep, numeric and alpha), short enough that many fit a receive.
std::vector<std::string> mixedAlarms(int n);

// Text for a script line: the bytes with backslash, CR, LF, tab and every byte outside
// printable ASCII escaped, so that the simulator sends exactly these bytes.
std::string scriptEscape(std::string_view bytes);

// The script line that sends one alarm.
std::string sendLine(std::string_view alarm);

// a, then b.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b);

// "send" script lines for the alarms: a short wait after the login, then one alarm per send,
// apart by pauses long enough for each to arrive in a receive of its own.
std::string pacedScript(const std::vector<std::string>& alarms);

// The alarms as one stream (each followed by CR LF), cut at points chosen by seed into "raw"
// script lines of 1 to maxChunk bytes, with a "wait" of 1 to maxPauseMs after about one
// chunk in pauseEvery.
std::string chunkedScript(const std::vector<std::string>& alarms, std::size_t maxChunk,
                          int pauseEvery, int maxPauseMs, std::uint32_t seed);

// Where actual first differs from expected, or "" when they agree; for failure messages that
// stay short when the lists are long.
std::string firstDifference(const std::vector<std::string>& actual,
                            const std::vector<std::string>& expected);

}  // namespace lw::e2e
