/*
 * Feeds received bytes through a LineFramer into a MessageDispatcher and checks what arrives in
 * the list, the display, AW.dat and the alarm sink. The fixture keeps one set of these objects for
 * a test, and its receive() plays one network receive: it feeds the bytes, then dispatches the
 * lines they complete. deliver() builds a fresh set instead, so that whole runs can be compared
 * with each other. ProgramState is shared by the dispatcher and the output path, and tests change
 * its filters and flags between receives. Names and a sink have to be set before the receive they
 * should affect.
 */
#include "alarms/message_dispatcher.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../support/memory_list.h"
#include "../support/stream_log_append.h"
#include "../support/temp_dir.h"
#include "alarm_stream.h"
#include "names/alias_file.h"

namespace lw {
namespace {

// Stands in for the window. The two texts keep just the latest value, while the window actions
// pile up in order.
class RecordingDisplay final : public ReceiveDisplay {
  public:
    void setRawText(std::string_view text) override { raw = text; }
    void setInfoText(std::string_view text) override { info = text; }
    void applyWindowAction(WindowAction action) override { actions.push_back(action); }
    // Starts with a word the dispatcher doesn't write, so a test can tell a field that was not
    // touched from one that was set to empty.
    std::string raw = "unchanged";
    std::string info = "unchanged";
    std::vector<WindowAction> actions;
};

// Members are built in the order they are declared, and the later ones use the earlier: output
// needs dir for its path, and dispatcher needs state, output, list, display and clock. Keep that
// order when adding members.
class DispatcherTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    ProgramState state;
    test::MemoryList list;
    RecordingDisplay display;
    // A fixed time makes whole lines comparable. The expected stamps in the tests of this fixture
    // repeat it literally, so both must change together.
    FixedClock clock{{"13.12.2026", "08:15:00"}};
    OutputPath output{state, list, dir.file("AW.dat"), test::appendLinesWithStream};
    MessageDispatcher dispatcher{state, output, list, display, clock};
    LineFramer input;

    // Switches all three kinds and the logging on, so a test only names the switch it turns off.
    void SetUp() override {
        state.ZveiFilter = state.FmsFilter = state.PocsagFilter = 1;
        state.SaveFlag = 1;
    }
    // An unfinished line stays in input until a later call completes it: "ABC\r\nDE" followed by
    // "F\r\n" dispatches ABC first and then DEF.
    void receive(std::string_view bytes) {
        input.feed(bytes);
        dispatcher.dispatchPending(input);
    }
    std::string log() const { return test::readFile(dir.file("AW.dat")); }
};

// Adds no separator; the lines must bring their own line ends.
std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line;
    }
    return all;
}

// What a run leaves behind: the entries of the list and the bytes of AW.dat.
struct Outcome {
    std::vector<std::string> entries;
    std::string log;
};

// Each piece counts as one receive, with a dispatch after it, so the caller decides where the
// stream is cut. Everything is new on each call, and nothing carries over from one run to the
// next.
Outcome deliver(const std::vector<std::string>& pieces, const NameDisplay& names = {}) {
    test::TempDir dir;
    ProgramState state;
    state.ZveiFilter = state.FmsFilter = state.PocsagFilter = state.SaveFlag = 1;
    test::MemoryList list;
    RecordingDisplay display;
    FixedClock clock;
    OutputPath output(state, list, dir.file("AW.dat"), test::appendLinesWithStream);
    MessageDispatcher dispatcher(state, output, list, display, clock);
    dispatcher.setNameDisplay(names);
    LineFramer input;
    for (const std::string& piece : pieces) {
        input.feed(piece);
        dispatcher.dispatchPending(input);
    }
    // AW.dat has to be read here, while dir is still alive, since the temporary directory goes
    // with it at the end of the function.
    return {list.entries, test::readFile(dir.file("AW.dat"))};
}

// The run with everything in one receive is the yardstick. It is compared with one receive per
// line and with random cuts of 1 to 200 bytes, which can fall inside a line or between CR and LF.
// The seeds are fixed, so a failure can be repeated.
TEST(Dispatcher, SameAlarmsHoweverTheStreamIsSplit) {
    const std::vector<std::string> alarms = test::mixedAlarms(50);
    const std::string stream = join(alarms);
    const Outcome whole = deliver({stream});
    EXPECT_EQ(deliver(alarms).entries, whole.entries);
    EXPECT_EQ(deliver(alarms).log, whole.log);
    for (unsigned seed : {1u, 2u, 3u}) {
        const Outcome chunked = deliver(test::randomChunks(stream, 200, seed));
        EXPECT_EQ(chunked.entries, whole.entries) << "seed " << seed;
        EXPECT_EQ(chunked.log, whole.log) << "seed " << seed;
    }
    // Every alarm is there once: 17 ZVEI (13 of them with a type line), 17 FMS with two
    // text lines each, 16 POCSAG with heading, address, one text line and separator.
    EXPECT_EQ(whole.entries.size(), 17u + 13u + 17u * 3 + 16u * 4);
    // ZVEI lines are those with i divisible by 3. Code 10012 is shown as 10-012, and each such
    // code belongs to one alarm, so a second hit would mean an alarm was shown twice.
    for (int i = 0; i < 50; i += 3) {
        const std::string code = std::to_string(10000 + i);
        const std::string shown = code.substr(0, 2) + "-" + code.substr(2);
        std::size_t count = 0;
        for (const std::string& e : whole.entries) {
            count += e.find(shown) != std::string::npos;
        }
        EXPECT_EQ(count, 1u) << shown;
    }
}

// A server or proxy that ends its lines with LF alone: every alarm arrives, shown and logged
// as with CR LF.
TEST(Dispatcher, LinesEndedByLfAloneGiveTheSameAlarms) {
    std::vector<std::string> alarms = test::mixedAlarms(3000);
    const Outcome withCrLf = deliver({join(alarms)});
    for (std::string& alarm : alarms) {
        // Relies on mixedAlarms ending each line with CR LF: the last two bytes are swapped for
        // one LF.
        alarm.replace(alarm.size() - 2, 2, "\n");
    }
    const std::string stream = join(alarms);
    const Outcome whole = deliver({stream});
    // Compared first so that a lost alarm shows up as two numbers before the long lists are
    // printed.
    EXPECT_EQ(whole.entries.size(), withCrLf.entries.size());
    EXPECT_EQ(whole.entries, withCrLf.entries);
    EXPECT_EQ(whole.log, withCrLf.log);
    const Outcome chunked = deliver(test::randomChunks(stream, 200, 4));
    EXPECT_EQ(chunked.entries, withCrLf.entries);
}

// Goes on one character behind each hit, so overlapping hits count as well.
std::size_t countOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// One FMS text that decodes to CR LF and what looks like further lines: before, AW.dat got a
// forged closing line and a back-dated ZVEI alarm out of it.
TEST_F(DispatcherTest, ForgedFmsTextStaysInsideItsOwnLines) {
    // The decoded text imitates a separator line and a ZVEI line with an old date. Each CR and
    // each LF in it must turn into one blank, so the text keeps its length and is cut at 44 and 88
    // characters.
    const std::string forged =
        "Brand\r\n     ---------------------------------\r\n"
        "SK2: 12-345                 01.01.2000 - 00:00:00\r\n";
    // The second alarm ends with LF alone and has a hash, so it takes the other way of splitting:
    // the breaks inside become blanks, and only the hash starts a new line.
    receive(test::fmsLine(1, 3, forged) + "\r\n" + test::fmsLine(2, 3, "a\nb#c\rd") + "\n");
    // Without '#' the text is cut into pieces of 44 characters, with '#' at the hashes.
    const std::string blanked =
        "Brand       ---------------------------------  "
        "SK2: 12-345                 01.01.2000 - 00:00:00  ";
    const std::string stamp = "    13.12.2026 - 08:15:00";
    const std::vector<std::string> expected = {
        "SK1: 6 2 35 0001 3 L III" + stamp,
        "     " + blanked.substr(0, 44),
        "     " + blanked.substr(44, 44),
        "     " + blanked.substr(88),
        "SK1: 6 2 35 0002 3 L III" + stamp,
        "     a b",
        "     c d",
    };
    EXPECT_EQ(list.entries, expected);
    const std::string written = log();
    // Seven lines must give seven CR LF pairs, seven LF and seven CR. Equal counts show that no
    // single CR or LF from the text got into the file.
    EXPECT_EQ(countOf(written, "\r\n"), expected.size());
    EXPECT_EQ(countOf(written, "\n"), expected.size());
    EXPECT_EQ(countOf(written, "\r"), expected.size());
    EXPECT_EQ(countOf(written, "\nSK2:"), 0u);
}

// The name becomes part of the test's name, so it may hold only letters and digits. PrintTo makes
// GoogleTest print that name instead of the object's bytes.
struct HostileCase {
    const char* name;
    friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
    std::string received;
    std::vector<std::string> entries;
};

class DispatcherHostileTest : public DispatcherTest,
                              public ::testing::WithParamInterface<HostileCase> {};

// Short lines, lines ended by LF alone and control characters in fields and texts: each
// entry is one clean line, and AW.dat holds exactly these lines.
TEST_P(DispatcherHostileTest, EveryEntryIsOneCleanLineOfTheLog) {
    receive(GetParam().received);
    EXPECT_EQ(list.entries, GetParam().entries);
    std::string expectedLog;
    for (const std::string& entry : list.entries) {
        for (const char c : entry) {
            // Cast because char may be signed; a Windows-1252 letter such as FC would then be
            // negative and fail the comparison.
            EXPECT_GE(static_cast<unsigned char>(c), 32u) << testing::PrintToString(entry);
        }
        expectedLog += entry + "\r\n";
    }
    // Built from the entries actually shown, so list and file are tied to each other even where an
    // expected entry is wrong.
    EXPECT_EQ(log(), expectedLog);
}

// The time of the fixture's clock as the lines show it.
const std::string kAt = "13.12.2026 - 08:15:00";
const std::string kSeparator = "     ---------------------------------";

// Texts with a NUL are built with an explicit length, as a plain literal would end at the NUL:
// "A\0B\tC" with length 5 must show as "A B C". Short codes keep their layout, so 123 becomes 12-3
// and 12 becomes 12-. A control character in a code or address turns into one blank, but CR LF
// inside a POCSAG text is dropped, so "A\r\nB Welt" reads "AB Welt". Without a function digit
// POCSAG shows empty brackets and the letter A.
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatcherHostileTest,
    ::testing::Values(
        HostileCase{"ShortZvei", "300:2010-12-13 2 123\r\n", {"SK2: 12-3                 " + kAt}},
        HostileCase{
            "ShortZveiLfOnly", "300:2010-12-13 2 12\n", {"SK2: 12-                 " + kAt}},
        HostileCase{"NulInZveiCode",
                    std::string("300:2010-12-13 2 1\0"
                                "345 1\r\n",
                                27),
                    {"SK2: 1 -345                 " + kAt, "     mit Weckton"}},
        HostileCase{"TabInZveiLfOnly",
                    "300:2010-12-13 2 12\t45 2\n",
                    {"SK2: 12- 45                 " + kAt, "     Sirenenalarm Feuer"}},
        HostileCase{"ShortFms", "310:2010-12-13 1 623\r\n", {"SK1: 6 2 3   F     " + kAt}},
        HostileCase{"FmsTextWithNulAndTab",
                    test::fmsLine(1, 3, std::string("A\0B\tC", 5)) + "\n",
                    {"SK1: 6 2 35 0001 3 L III    " + kAt, "     A B C"}},
        HostileCase{"ShortPocsag",
                    "320:2010-12-13 1 12\r\n",
                    {"     Pocsag ()", "SK1: Adr. 12/A         " + kAt, kSeparator}},
        // Five characters of text: "Num" by the length counted with CR LF.
        HostileCase{
            "PocsagLfOnly",
            test::pocsagLine(1234567, 1, "Hallo") + "\n",
            {"     Pocsag (Num)", "SK1: Adr. 1234567/B         " + kAt, "     Hallo", kSeparator}},
        HostileCase{"PocsagCrLfInTextLeftOut",
                    test::pocsagLine(1234567, 2, "A\r\nB Welt") + "\r\n",
                    {"     Pocsag (Alpha)", "SK1: Adr. 1234567/C         " + kAt, "     AB Welt",
                     kSeparator}},
        HostileCase{"PocsagTabInAddress",
                    "320:2010-12-13 1 12\t4567 0 \n",
                    {"     Pocsag (Beep)", "SK1: Adr. 12 4567/A         " + kAt, kSeparator}}),
    [](const auto& info) { return std::string(info.param.name); });

// All three lines are complete before the dispatcher runs once, so it must go on after the first.
// ZVEI gives two entries here, FMS three because of the hash, and POCSAG four.
TEST_F(DispatcherTest, BatchOfSeveralKindsShowsEveryAlarm) {
    receive(test::zveiLine(2, 12345, 2) + "\r\n" + test::fmsLine(1, 3, "ABC#DE") + "\r\n" +
            test::pocsagLine(1234567, 3, "Hallo Welt") + "\r\n");
    const std::string stamp = "13.12.2026 - 08:15:00";
    const std::vector<std::string> expected = {
        "SK2: 12-345" + std::string(17, ' ') + stamp,
        "     Sirenenalarm Feuer",
        "SK1: 6 2 35 0001 3 L III    " + stamp,
        "     ABC",
        "     DE",
        "     Pocsag (Alpha)",
        "SK1: Adr. 1234567/D         " + stamp,
        "     Hallo Welt",
        "     ---------------------------------",
    };
    EXPECT_EQ(list.entries, expected);
    // The newest entry is selected, index 8 of nine.
    EXPECT_EQ(list.selected, 8);
    // The ZVEI first line stands in the log once, although it is logged by two writers.
    EXPECT_EQ(log(), join([&] {
                  std::vector<std::string> withCrLf;
                  for (const auto& e : expected) {
                      withCrLf.push_back(e + "\r\n");
                  }
                  return withCrLf;
              }()));
}

// Puts the header line in front of the rows given, so callers pass rows alone, each with its own
// line end. An empty string would leave a table without entries.
std::shared_ptr<const NameTables> namesFor(const std::string& zvei, const std::string& fms,
                                           const std::string& pocsag) {
    auto tables = std::make_shared<NameTables>();
    tables->zvei = readAliasFile("zvei,description\n" + zvei, AliasKind::Zvei, "zvei.csv").table;
    tables->fms = readAliasFile("fms,description\n" + fms, AliasKind::Fms, "fms.csv").table;
    tables->pocsag =
        readAliasFile("ric,description\n" + pocsag, AliasKind::Pocsag, "poc.csv").table;
    return tables;
}

// Each name stands right behind the line that carries its code, identifier or address.
TEST_F(DispatcherTest, NameLinesFollowTheLineWithTheCode) {
    // The two flags switch on names and status texts. With both on, an FMS alarm gets them in one
    // line, name first: "HLF 20: Einsatz übernommen".
    dispatcher.setNameDisplay(
        {namesFor("12345,FF Musterstadt\n", "62350001,HLF 20\n", "1234567D,Vollalarm\n"), true,
         true});
    receive(test::zveiLine(2, 12345, 2) + "\r\n" + test::fmsLine(1, 3, "ABC#DE") + "\r\n" +
            test::pocsagLine(1234567, 3, "Hallo Welt") + "\r\n");
    const std::string stamp = "13.12.2026 - 08:15:00";
    // Names go behind the line with the code and before what else belongs to the alarm. For POCSAG
    // that is behind the address line, not the heading. The entries are Windows-1252, hence FC for
    // ü.
    const std::vector<std::string> expected = {
        "SK2: 12-345" + std::string(17, ' ') + stamp,
        "     FF Musterstadt",
        "     Sirenenalarm Feuer",
        "SK1: 6 2 35 0001 3 L III    " + stamp,
        "     HLF 20: Einsatz \xFC"
        "bernommen",
        "     ABC",
        "     DE",
        "     Pocsag (Alpha)",
        "SK1: Adr. 1234567/D         " + stamp,
        "     Vollalarm",
        "     Hallo Welt",
        "     ---------------------------------",
    };
    EXPECT_EQ(list.entries, expected);
    std::string expectedLog;
    for (const std::string& entry : expected) {
        expectedLog += entry + "\r\n";
    }
    EXPECT_EQ(log(), expectedLog);
}

// Names and status texts switched off give the log of a client without them, byte for byte.
TEST(DispatchNames, SwitchedOffTheLogIsAsBefore) {
    const std::vector<std::string> pieces = test::mixedAlarms(600);
    // The star rows stand for any code, so each alarm in the stream could get a name.
    const auto tables = namesFor("*,Jede Schleife\n", "*,Jedes Fahrzeug\n", "*,Jeder Melder\n");
    const Outcome without = deliver(pieces);
    EXPECT_EQ(deliver(pieces, {tables, false, false}).log, without.log);
    // Proves that the tables do match these alarms. Without it the check above would also hold for
    // tables that fit nothing.
    EXPECT_GT(deliver(pieces, {tables, true, false}).log.size(), without.log.size());
}

TEST_F(DispatcherTest, ZveiFirstLineIsLoggedOnceWhateverSaveFlagHolds) {
    state.SaveFlag = 0;
    receive(test::zveiLine(2, 12345, 1) + "\r\n");
    // With SaveFlag off the first line of a ZVEI alarm is still written, and just once, while the
    // type line "mit Weckton" appears in the list but not in the file.
    EXPECT_EQ(log(), "SK2: 12-345" + std::string(17, ' ') + "13.12.2026 - 08:15:00\r\n");
    EXPECT_EQ(list.entries.size(), 2u);
}

TEST_F(DispatcherTest, EachFilterOffSuppressesOnlyItsKind) {
    // Type 4 has no type line and both texts are empty, so the batch gives one entry for ZVEI, one
    // for FMS and three for POCSAG, five in all.
    const std::string batch = test::zveiLine(2, 12345, 4) + "\r\n" + test::fmsLine(1, 3, "") +
                              "\r\n" + test::pocsagLine(1234567, 0, "") + "\r\n";
    struct Case {
        int ProgramState::*filter;
        const char* missing;
    };
    for (const Case c : {Case{&ProgramState::ZveiFilter, "SK2: 12-345"},
                         Case{&ProgramState::FmsFilter, "SK1: 6 2 35"},
                         Case{&ProgramState::PocsagFilter, "Pocsag"}}) {
        // The fixture lives through the whole loop, so the entries and switches of the previous
        // round have to be reset.
        list.entries.clear();
        state.ZveiFilter = state.FmsFilter = state.PocsagFilter = 1;
        state.*c.filter = 0;
        receive(batch);
        std::size_t hits = 0;
        for (const std::string& e : list.entries) {
            hits += e.find(c.missing) != std::string::npos;
        }
        EXPECT_EQ(hits, 0u) << c.missing;
        // Without POCSAG two entries remain, without one of the others four. This also shows that
        // the other kinds still came through.
        EXPECT_EQ(list.entries.size(), 5u - (c.missing == std::string("Pocsag") ? 3 : 1));
    }
}

TEST_F(DispatcherTest, AnswersAndInformationLines) {
    state.ServerConfirmed = 1;
    // The refusal takes back the confirmation set above, and the info line quotes its first seven
    // characters, "101 Feh". Nothing goes to the list.
    receive("101 Fehler im Befehl\r\n");
    EXPECT_EQ(display.info, "Antwort 101 Feh  (Fehler)");
    EXPECT_EQ(state.ServerConfirmed, 0);
    EXPECT_TRUE(list.entries.empty());

    // The selection must stay at -1: with no entry added there is nothing to select.
    receive("100\r\n \r\n");  // blank lines alone behind it, into an empty list
    EXPECT_EQ(display.info, "Verbindung zu FUNKWART OK");
    EXPECT_EQ(state.ServerConfirmed, 1);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.selected, -1);

    // The greeting and what follows it arrive in one receive. The text behind 111:1 is hex and is
    // shown decoded, 48616c6c6f as Hallo, whereas WXYZ behind 111:4 is shown as it stands and also
    // kept in MessageLine. ZVEI type 0 has no type line, hence three entries.
    receive("100\r\n111:1:48616c6c6f\r\n111:4:WXYZ\r\n" + test::zveiLine(1, 11111, 0) + "\r\n");
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0], "111:1:Hallo");
    EXPECT_EQ(list.entries[1], "111:4:WXYZ");
    EXPECT_EQ(state.MessageLine, "WXYZ");
    EXPECT_EQ(list.entries[2].substr(0, 11), "SK1: 11-111");
    EXPECT_TRUE(std::filesystem::exists(dir.file("AW.dat")));
}

struct AnswerCase {
    const char* name;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
    std::string received;
    std::string info;
};

class DispatcherAnswerTest : public DispatcherTest,
                             public ::testing::WithParamInterface<AnswerCase> {};

// The info line shows characters 1 to 7 of a refusal, never its line end.
TEST_P(DispatcherAnswerTest, RefusalShowsOneLine) {
    // Starts as confirmed, so that the 0 below can come only from the refusal.
    state.ServerConfirmed = 1;
    receive(GetParam().received);
    EXPECT_EQ(display.info, GetParam().info);
    EXPECT_EQ(state.ServerConfirmed, 0);
}

// Seven characters at most are quoted: "101 abc" fits exactly, "101 Fehler" is cut to "101 Feh",
// and shorter answers end before their CR LF or LF. A tab or CR in the middle becomes a blank, so
// "101\t\rx" reads "101", two blanks, "x".
INSTANTIATE_TEST_SUITE_P(
    Cases, DispatcherAnswerTest,
    ::testing::Values(AnswerCase{"Long", "101 Fehler im Befehl\r\n", "Antwort 101 Feh  (Fehler)"},
                      AnswerCase{"LongLfOnly", "101 Fehler\n", "Antwort 101 Feh  (Fehler)"},
                      AnswerCase{"Short", "101\r\n", "Antwort 101  (Fehler)"},
                      AnswerCase{"ShortLfOnly", "101 x\n", "Antwort 101 x  (Fehler)"},
                      AnswerCase{"SevenExactly", "101 abc\r\n", "Antwort 101 abc  (Fehler)"},
                      AnswerCase{"ControlsBlanked", "101\t\rx\r\n", "Antwort 101  x  (Fehler)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatcherTest, InformationLinesAfterGreetingCarryNoControlCharacter) {
    // 410D0A42 decodes to A, CR, LF, B, so blanking has to come after the decoding; a check of the
    // received line would see only hex digits.
    receive("100\n111:1:410D0A42\n111:3:a\tb\r\n111:4:WX\tZ\n");
    EXPECT_EQ(display.info, "Verbindung zu FUNKWART OK");
    EXPECT_EQ(list.entries, (std::vector<std::string>{"111:1:A  B", "111:3:a b", "111:4:WX Z"}));
    // What the login sends back stays as received.
    EXPECT_EQ(state.MessageLine, "WX\tZ");
}

// Goes through one receive after another on the same objects. A line with a single blank is a
// keep-alive and leaves the field alone, even as the last line behind IJ, but an empty line counts
// as content and clears it.
TEST_F(DispatcherTest, RawFieldShowsWhatTheReceiveCompleted) {
    receive(" \r\n");  // the keep-alive is neither shown nor processed
    receive(" \n");
    EXPECT_EQ(display.raw, "unchanged");
    EXPECT_EQ(display.info, "unchanged");
    EXPECT_TRUE(list.entries.empty());
    receive("GH\n");
    EXPECT_EQ(display.raw, "GH");
    receive("IJ\n \n");
    EXPECT_EQ(display.raw, "IJ");
    receive("\r\n");
    EXPECT_EQ(display.raw, "");
    receive("ABC\r\nDE");
    EXPECT_EQ(display.raw, "ABC");
    receive("F\r\n");
    EXPECT_EQ(display.raw, "DEF");
    // In this state the raw field is no longer updated, yet the alarm itself still reaches the
    // list.
    state.ConnectStep = 1;
    receive(test::zveiLine(1, 11111, 0) + "\r\n");
    EXPECT_EQ(display.raw, "DEF");
    EXPECT_TRUE(list.entries.empty() == false);
}

TEST_F(DispatcherTest, RemoteControlMinimizesAndShowsTheWindow) {
    // fmsLine(7, ...) carries the identifier 62350007. For it, status 0 minimizes and status 1
    // shows the window; status 2 does nothing, and neither does status 0 from vehicle 8.
    state.RemoteControlId = "62350007";
    receive(test::fmsLine(7, 0, "") + "\r\n" + test::fmsLine(7, 1, "") + "\r\n" +
            test::fmsLine(7, 2, "") + "\r\n" + test::fmsLine(8, 0, "") + "\r\n");
    EXPECT_EQ(display.actions,
              (std::vector<WindowAction>{WindowAction::Minimize, WindowAction::ShowNormal}));
    EXPECT_EQ(list.entries.size(), 4u);  // every status line still shown
}

// Guards against treating an address as missing because its number is small or zero; 0 must show
// as 0000000.
TEST_F(DispatcherTest, PocsagAddressOfZerosIsShownLikeAnyOther) {
    for (const int address : {17, 3, 0}) {
        list.entries.clear();
        receive(test::pocsagLine(address, 1, "Probe") + "\r\n");
        // The address starts behind the 17 characters "320:2010-12-13 1 " and has seven digits, so
        // the expected text comes from the line that was sent.
        const std::string shown = test::pocsagLine(address, 1, "").substr(17, 7);
        ASSERT_EQ(list.entries.size(), 4u) << shown;
        EXPECT_EQ(list.entries[1].substr(0, 20), "SK1: Adr. " + shown + "/B ");
        EXPECT_EQ(list.entries[2], "     Probe") << shown;
    }
}

// Lines before the awaited answer are dispatched, keep-alives skipped, however the lines end;
// the answer and what follows it wait.
TEST_F(DispatcherTest, DispatchUntilStopsBeforeTheAnswerWithLfEndings) {
    // The ZVEI line and the keep-alive stand before the answer, and a second ZVEI line stands
    // behind it. That second one must not show up in the list yet.
    input.feed(test::zveiLine(2, 12345, 0) + "\n \n" + "100\n" + test::zveiLine(3, 54321, 0) +
               "\r\n");
    dispatcher.dispatchUntil(input, [](std::string_view line) { return line.starts_with("100"); });
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].substr(0, 11), "SK2: 12-345");
    // The keep-alive was taken out of the input as well, but it didn't replace the raw text.
    EXPECT_EQ(display.raw, test::zveiLine(2, 12345, 0));
    ASSERT_TRUE(input.hasLine());
    EXPECT_EQ(input.frontLine(), "100\n");
    // The answer is still in the input with its line end, 4 bytes, followed by the last line and
    // its 2 bytes of CR LF. The condition looks at a line without consuming it.
    EXPECT_EQ(input.pendingBytes(), 4 + test::zveiLine(3, 54321, 0).size() + 2);
}

TEST_F(DispatcherTest, LogFailureStillShowsEveryLineAndIsReportedOnce) {
    // The directory "missing" doesn't exist, so the file can't be created. List and state are
    // those of the fixture; only the path differs.
    OutputPath unwritable(state, list, dir.file("missing/AW.dat"), test::appendLinesWithStream);
    MessageDispatcher failing(state, unwritable, list, display, clock);
    input.feed(test::zveiLine(2, 12345, 3) + "\r\n" + test::pocsagLine(1234567, 2, "X") + "\r\n");
    EXPECT_THROW(failing.dispatchPending(input), LogWriteError);
    // Two entries for ZVEI with its type line and four for POCSAG. The exception must come after
    // the last line, otherwise the second alarm would be lost to the list.
    EXPECT_EQ(list.entries.size(), 2u + 4u);
    EXPECT_FALSE(input.hasLine());
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// Copies each event, so tests can look at it after the dispatcher has finished.
class RecordingSink final : public AlarmSink {
  public:
    void alarm(const AlarmEvent& event) override { events.push_back(event); }
    std::vector<AlarmEvent> events;
};

// Every alarm reaches the sink once, in order, with the line that carries its code; a kind
// switched off stays out of the list and AW.dat but reaches the sink marked as not shown, for
// the forwarding.
TEST_F(DispatcherTest, EveryAlarmReachesTheSinkOnceMarkedShownOrNot) {
    RecordingSink sink;
    // The dispatcher gets a pointer to a local object, so a test must not dispatch again once the
    // sink has gone.
    dispatcher.setAlarmSink(&sink);
    state.FmsFilter = 0;
    const std::string fms = test::fmsLine(1, 3, "X");
    receive(test::zveiLine(2, 12345, 2) + "\r\n" + fms + "\r\n" +
            test::pocsagLine(1234567, 3, "Hallo Welt") + "\r\n" + test::zveiLine(1, 11111, 0) +
            "\r\n");
    ASSERT_EQ(sink.events.size(), 4U);
    EXPECT_EQ(sink.events[0].code, "12345");
    EXPECT_TRUE(sink.events[0].shown);
    EXPECT_EQ(sink.events[0].line, list.entries[0]);
    EXPECT_EQ(sink.events[1].kind, AlarmKind::Fms);
    EXPECT_FALSE(sink.events[1].shown);
    // There is no list entry to compare with, so the expected line is computed by the same
    // function from the received line and the fixed time.
    EXPECT_EQ(sink.events[1].line,
              fmsStatusLines(fms, state.RemoteControlId, clock.now()).statusLine);
    EXPECT_EQ(sink.events[2].kind, AlarmKind::Pocsag);
    EXPECT_TRUE(sink.events[2].shown);
    EXPECT_EQ(sink.events[2].text, "Hallo Welt");
    EXPECT_EQ(sink.events[2].line, "SK1: Adr. 1234567/D         13.12.2026 - 08:15:00");
    EXPECT_EQ(sink.events[3].code, "11111");
    for (const std::string& entry : list.entries) {
        EXPECT_EQ(entry.find("6 2 35"), std::string::npos) << entry;
    }
    EXPECT_EQ(log().find("6 2 35"), std::string::npos);

    // All three switches off: nothing in the list or AW.dat, every alarm still to the sink.
    sink.events.clear();
    // FmsFilter is still 0 from above. The file keeps the lines of the first part, which is why it
    // is compared with a copy taken before the receive instead of with an empty text.
    list.entries.clear();
    state.ZveiFilter = state.PocsagFilter = 0;
    const std::string before = log();
    receive(test::zveiLine(2, 22222, 1) + "\r\n" + fms + "\r\n" + test::pocsagLine(7654321, 0, "") +
            "\r\n");
    ASSERT_EQ(sink.events.size(), 3U);
    for (const AlarmEvent& e : sink.events) {
        EXPECT_FALSE(e.shown);
    }
    EXPECT_EQ(sink.events[0].code, "22222");
    EXPECT_EQ(sink.events[2].code, "7654321");
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(log(), before);
}

// Each shown alarm carries exactly the lines the list shows for it (the history keeps them);
// together they are the whole list, in order. An alarm not shown carries none.
TEST_F(DispatcherTest, ShownAlarmCarriesItsOutputLines) {
    RecordingSink sink;
    dispatcher.setAlarmSink(&sink);
    receive(test::zveiLine(2, 12345, 2) + "\r\n" + test::fmsLine(1, 3, "Text") + "\r\n" +
            test::pocsagLine(1234567, 3, "Hallo Welt") + "\r\n");
    ASSERT_EQ(sink.events.size(), 3U);
    std::vector<std::string> joined;
    for (const AlarmEvent& e : sink.events) {
        EXPECT_FALSE(e.lines.empty());
        // The line with the code needn't be the first one: for POCSAG the heading stands before
        // the address line.
        EXPECT_NE(std::find(e.lines.begin(), e.lines.end(), e.line), e.lines.end());
        joined.insert(joined.end(), e.lines.begin(), e.lines.end());
    }
    EXPECT_EQ(joined, list.entries);
    // Heading, address, text and separator, so also the lines around the code belong to the event.
    EXPECT_GT(sink.events[2].lines.size(), 3U);

    sink.events.clear();
    state.ZveiFilter = 0;
    receive(test::zveiLine(2, 22222, 1) + "\r\n");
    ASSERT_EQ(sink.events.size(), 1U);
    // Checks that an alarm not shown doesn't inherit lines from the alarms before it.
    EXPECT_TRUE(sink.events[0].lines.empty());
}

// A probe is always shown and logged: it tests the list and AW.dat, whatever the switches
// and SaveFlag say. It reaches the sink with the id the caller gets back, and does not count
// as a message from the radio.
TEST_F(DispatcherTest, ProbeIsShownLoggedAndHandedOnWithItsId) {
    RecordingSink sink;
    dispatcher.setAlarmSink(&sink);
    state.ZveiFilter = state.FmsFilter = state.PocsagFilter = 0;
    state.SaveFlag = 0;
    // A probe line has its own layout: date and time come first, separated by one blank, and ö is
    // the Windows-1252 byte F6.
    const std::string line = "13.12.2026 08:15:00 - Probealarm ausgel\xF6st von Leitstelle";
    const AlarmEvent first = dispatcher.dispatchProbe("Leitstelle");
    // Same name and same fixed time, so both lines are equal and the ids alone tell the two probes
    // apart.
    const AlarmEvent second = dispatcher.dispatchProbe("Leitstelle");
    EXPECT_EQ(list.entries, (std::vector<std::string>{line, line}));
    EXPECT_EQ(log(), line + "\r\n" + line + "\r\n");
    ASSERT_EQ(sink.events.size(), 2U);
    EXPECT_EQ(sink.events[0].kind, AlarmKind::Probe);
    EXPECT_TRUE(sink.events[0].shown);
    EXPECT_EQ(sink.events[0].lines, std::vector<std::string>{line});
    EXPECT_EQ(sink.events[0].id, first.id);
    EXPECT_EQ(sink.events[1].id, second.id);
    EXPECT_FALSE(first.id.empty());
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(dispatcher.alarmMessagesReceived(), 0U);
}

// Received lines around a probe keep their own event: the probe's line is not one of theirs.
TEST_F(DispatcherTest, ProbeBetweenAlarmsStandsApart) {
    RecordingSink sink;
    dispatcher.setAlarmSink(&sink);
    receive(test::zveiLine(2, 12345, 2) + "\r\n");
    dispatcher.dispatchProbe("A");
    receive(test::pocsagLine(1234567, 3, "Hallo") + "\r\n");
    ASSERT_EQ(sink.events.size(), 3U);
    std::vector<std::string> joined;
    for (const AlarmEvent& e : sink.events) {
        joined.insert(joined.end(), e.lines.begin(), e.lines.end());
    }
    // Joining the lines of all three events must give the list again. A line counted for two
    // events, or for none, would break this.
    EXPECT_EQ(joined, list.entries);
    EXPECT_EQ(sink.events[1].lines.size(), 1U);
}

// AW.dat that cannot be written is reported, but only once the probe went on: the history and
// the broker still get it.
TEST_F(DispatcherTest, ProbeWhoseLogFailsStillReachesTheSink) {
    RecordingSink sink;
    OutputPath unwritable(state, list, dir.file("missing/AW.dat"), test::appendLinesWithStream);
    MessageDispatcher failing(state, unwritable, list, display, clock);
    failing.setAlarmSink(&sink);
    // The caller learns of the failed write through the exception and so gets no event back; the
    // checks below show that list and sink were served before it was thrown.
    EXPECT_THROW(failing.dispatchProbe("Leitstelle"), LogWriteError);
    EXPECT_EQ(list.entries.size(), 1U);
    ASSERT_EQ(sink.events.size(), 1U);
    EXPECT_EQ(sink.events[0].kind, AlarmKind::Probe);
}

}  // namespace
}  // namespace lw
