/*
 * Builds both sides of a comparison from one list of alarms. On one side the script functions turn
 * the alarms into lines for the simulator, and the client's log is read back; on the other
 * expectedOutput runs the same alarms through the client's own framer, dispatcher and output path
 * into a temporary file. Both logs go through splitCrLf and alarmOutput, so the same lines are
 * dropped and the same stamps masked before firstDifference or an equality check sees them.
 */
#include "log_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>

#include "../support/stream_log_append.h"
#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw::e2e {

namespace {

// Drops the text but keeps the count true, so that entryCount agrees with the number of addEntry
// calls.
class CountingList final : public OutputList {
  public:
    void addEntry(std::string_view) override { ++m_count; }
    std::size_t entryCount() const override { return m_count; }
    void selectEntry(std::size_t) override {}

  private:
    std::size_t m_count = 0;
};

class NoDisplay final : public ReceiveDisplay {
  public:
    void setRawText(std::string_view) override {}
    void setInfoText(std::string_view) override {}
    void applyWindowAction(WindowAction) override {}
};

// Binary mode keeps CR LF as it stands in the file. A file that cannot be opened gives an empty
// string.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Results longer than 127 characters are cut. The values reach snprintf unchanged, so their types
// must match the format.
std::string formatted(const char* format, auto... values) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace

// "a\r\nb" gives the line "a" and the tail "b"; empty input gives no lines and an empty tail. A
// lone CR or LF does not end a line.
LogFile splitCrLf(std::string_view bytes) {
    LogFile out;
    for (;;) {
        const auto end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            out.tail = std::string(bytes);
            return out;
        }
        out.lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 2);
    }
}

// Masks matches anywhere in the line, also inside an alarm's text. The masks are as long as what
// they replace, so a stamp still takes 19 characters.
std::string maskStamps(std::string_view line) {
    static const std::regex date(R"(\d\d\.\d\d\.\d\d\d\d)");
    static const std::regex time(R"(\d\d:\d\d:\d\d)");
    std::string out = std::regex_replace(std::string(line), date, "TT.MM.JJJJ");
    return std::regex_replace(out, time, "hh:mm:ss");
}

// "dd.MM.yyyy hh:mm:ss - Verbindung zu FUNKWART unterbrochen" and its "wieder hergestellt".
bool isOutageLine(std::string_view line) {
    // 19 is the length of the stamp: 10 for the date, a blank, 8 for the time. The size check
    // comes first because substr throws when it starts beyond the end.
    return line.size() > 19 && line.substr(19).starts_with(" - Verbindung zu FUNKWART ");
}

bool isGapLine(std::string_view line) {
    return line.size() > 19 && line.substr(19).starts_with(" - ") &&
           line.ends_with(" Zeilen konnten nicht in AW.dat geschrieben werden");
}

bool isHistoryNotice(std::string_view line) {
    return line.find(" - Verlauf verlauf.db") != std::string_view::npos;
}

// What the self-test says of the machine the test runs on (no tray, no sound device): not the
// alarms' output.
bool isSelfTestLine(std::string_view line) {
    return line.find(" - Selbsttest: ") != std::string_view::npos ||
           line.find(" - Selbsttest behoben: ") != std::string_view::npos;
}

// The prefixes are longer than their two leading blanks because alarm output can be indented too:
// a name line such as "     FF Alt" must not be dropped.
bool isFrameLine(std::string_view line) {
    return line.empty() || isOutageLine(line) || isGapLine(line) || isHistoryNotice(line) ||
           isSelfTestLine(line) || line.starts_with("  Start ") ||
           line.starts_with("  Programm manuell beendet.") ||
           line.starts_with("  Verbindung manuell beendet.") ||
           line.starts_with("  Verbindung nicht m");
}

LogFile withoutSelfTest(LogFile log) {
    std::erase_if(log.lines, [](const std::string& line) { return isSelfTestLine(line); });
    return log;
}

// The tail is left out, so an alarm line counts only once its CR LF is in the file.
std::vector<std::string> alarmOutput(const LogFile& log) {
    std::vector<std::string> out;
    for (const std::string& line : log.lines) {
        if (!isFrameLine(line)) {
            out.push_back(maskStamps(line));
        }
    }
    return out;
}

// Since the expectation comes from the client's own classes, it follows a change in their output
// format; these tests compare transport and logging, not the wording.
std::vector<std::string> expectedOutput(const std::vector<std::string>& alarms) {
    char pattern[] = "/tmp/lw-e2e-expected-XXXXXX";
    // mkstemp replaces the X's in pattern with the name it created, so path may be taken from it
    // only afterwards. The descriptor is closed because the output path gets the file by name.
    const int fd = ::mkstemp(pattern);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    ::close(fd);
    const std::string path = pattern;

    ProgramState state;
    state.SaveFlag = 1;
    state.ZveiFilter = 1;
    state.FmsFilter = 1;
    state.PocsagFilter = 1;
    CountingList list;
    NoDisplay display;
    // The clock's value does not matter: its stamps are masked before the comparison.
    const FixedClock clock;
    OutputPath output(state, list, path, lw::test::appendLinesWithStream);
    MessageDispatcher dispatcher(state, output, list, display, clock);
    // As the client runs by default: FMS status texts on, no name files.
    dispatcher.setNameDisplay({std::make_shared<const NameTables>(), true, true});
    LineFramer input;
    // Dispatching after each feed keeps one alarm per receive; the framer gets the CR LF that the
    // alarms in the list lack.
    for (const std::string& alarm : alarms) {
        input.feed(alarm + "\r\n");
        dispatcher.dispatchPending(input);
    }
    const std::string bytes = readWhole(path);
    std::remove(path.c_str());
    return alarmOutput(splitCrLf(bytes));
}

// Hex coding keeps a colon in the user or password from looking like a separator.
std::string loginLine(std::string_view user, std::string_view password) {
    return "220:" + hexOf(user) + ":" + hexOf(password) + ":A1B2";
}

// i % 6 picks the kind and i goes into the fields. For i = 7 that is case 1: number 62350007,
// status 7 and the text "E7#Tor 2".
std::vector<std::string> mixedAlarms(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        // Every alarm differs from all others, so a lost, doubled or swapped one shows.
        switch (i % 6) {
            case 0:
                // The last field steps through 1 to 4, one step per round of six: i = 0 gives 1, i
                // = 6 gives 2, i = 24 gives 1 again.
                out.push_back(formatted("300:2010-12-13 %d %05d %d", i % 10, i, 1 + i / 6 % 4));
                break;
            case 1:
                // The remainder keeps the number at eight digits, however large i grows.
                out.push_back(formatted("310:2010-12-13 1 6235%04d %d   0 1 ", i % 10000, i % 10) +
                              hexOf("E" + std::to_string(i) + "#Tor 2"));
                break;
            case 2:
                out.push_back(formatted("320:2010-12-13 1 %07d 0 ", i));
                break;
            case 3:
                out.push_back(formatted("310:2010-12-13 2 6235%04d %d   1 2", i % 10000, i % 10));
                break;
            case 4:
                out.push_back(formatted("320:2010-12-13 1 %07d 1 ", i) +
                              hexOf(formatted("%05d", i % 100000)));
                break;
            default:
                out.push_back(formatted("320:2010-12-13 2 %07d 3 ", i) +
                              hexOf("Halle " + std::to_string(i)));
                break;
        }
    }
    return out;
}

std::string scriptEscape(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte such as 0xFC could be negative and print as more than two hex
        // digits.
        const auto u = static_cast<unsigned char>(bytes[i]);
        // A blank at either end is written as an escape, so that no editor or trimming can
        // take it away.
        const bool edgeBlank = u == ' ' && (i == 0 || i + 1 == bytes.size());
        if (u == '\\') {
            out += "\\\\";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u >= 0x7F || edgeBlank) {
            out += formatted("\\x%02X", u);
        } else {
            out += static_cast<char>(u);
        }
    }
    return out;
}

// Adds no CR LF to the alarm; chunkedScript, by contrast, puts it into its raw bytes itself.
std::string sendLine(std::string_view alarm) {
    return "send " + scriptEscape(alarm) + "\n";
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The last alarm is followed by a wait as well, so a "close" appended to the script does not come
// right behind it.
std::string pacedScript(const std::vector<std::string>& alarms) {
    std::string script = "wait 100\n";
    for (const std::string& alarm : alarms) {
        script += sendLine(alarm) + "wait 60\n";
    }
    return script;
}

// maxChunk, pauseEvery and maxPauseMs must be at least 1, or the distributions get an empty range.
// A cut may fall inside an alarm or between CR and LF. The same seed repeats the same script with
// the same standard library.
std::string chunkedScript(const std::vector<std::string>& alarms, std::size_t maxChunk,
                          int pauseEvery, int maxPauseMs, std::uint32_t seed) {
    std::string stream;
    for (const std::string& alarm : alarms) {
        stream += alarm + "\r\n";
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> chunkSize(1, maxChunk);
    std::uniform_int_distribution<int> pauseChance(0, pauseEvery - 1);
    std::uniform_int_distribution<int> pause(1, maxPauseMs);
    std::string script;
    for (std::size_t at = 0; at < stream.size();) {
        // The last chunk is trimmed to what is left: with 10 bytes and draws of 7 and 6, the
        // chunks are 7 and 3.
        const std::size_t n = std::min(chunkSize(random), stream.size() - at);
        script += "raw " + scriptEscape(std::string_view(stream).substr(at, n)) + "\n";
        at += n;
        if (pauseChance(random) == 0) {
            script += "wait " + std::to_string(pause(random)) + "\n";
        }
    }
    return script;
}

std::string firstDifference(const std::vector<std::string>& actual,
                            const std::vector<std::string>& expected) {
    // With both ends given, mismatch stops at the end of the shorter list. {a, b} against {a}
    // stops at index 1 and reports "b" against (end).
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(a - actual.begin());
    std::string out = "first difference at line " + std::to_string(at) + " of " +
                      std::to_string(actual.size()) + " (expected " +
                      std::to_string(expected.size()) + ")\n  actual:   ";
    out += a == actual.end() ? "(end)" : "\"" + *a + "\"";
    out += "\n  expected: ";
    out += e == expected.end() ? "(end)" : "\"" + *e + "\"";
    return out;
}

}  // namespace lw::e2e
