#include "alarms/message_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/memory_list.h"
#include "../support/temp_dir.h"
#include "alarm_stream.h"

namespace lw {
namespace {

class RecordingDisplay final : public ReceiveDisplay {
  public:
    void setRawText(std::string_view text) override { raw = text; }
    void setInfoText(std::string_view text) override { info = text; }
    void applyWindowAction(WindowAction action) override { actions.push_back(action); }
    std::string raw = "unchanged";
    std::string info = "unchanged";
    std::vector<WindowAction> actions;
};

class DispatcherTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    ProgramState state;
    test::MemoryList list;
    RecordingDisplay display;
    FixedClock clock{{"13.12.2026", "08:15:00"}};
    OutputPath output{state, list, dir.file("AW.dat")};
    MessageDispatcher dispatcher{state, output, list, display, clock};
    LineFramer input;

    void SetUp() override {
        state.ZveiFilter = state.FmsFilter = state.PocsagFilter = 1;
        state.SaveFlag = 1;
    }
    void receive(std::string_view bytes) {
        input.feed(bytes);
        dispatcher.dispatchPending(input);
    }
    std::string log() const { return test::readFile(dir.file("AW.dat")); }
};

std::string join(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line;
    }
    return all;
}

struct Outcome {
    std::vector<std::string> entries;
    std::string log;
};

Outcome deliver(const std::vector<std::string>& pieces) {
    test::TempDir dir;
    ProgramState state;
    state.ZveiFilter = state.FmsFilter = state.PocsagFilter = state.SaveFlag = 1;
    test::MemoryList list;
    RecordingDisplay display;
    FixedClock clock;
    OutputPath output(state, list, dir.file("AW.dat"));
    MessageDispatcher dispatcher(state, output, list, display, clock);
    LineFramer input;
    for (const std::string& piece : pieces) {
        input.feed(piece);
        dispatcher.dispatchPending(input);
    }
    return {list.entries, test::readFile(dir.file("AW.dat"))};
}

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

TEST_F(DispatcherTest, ZveiFirstLineIsLoggedOnceWhateverSaveFlagHolds) {
    state.SaveFlag = 0;
    receive(test::zveiLine(2, 12345, 1) + "\r\n");
    EXPECT_EQ(log(), "SK2: 12-345" + std::string(17, ' ') + "13.12.2026 - 08:15:00\r\n");
    EXPECT_EQ(list.entries.size(), 2u);
}

TEST_F(DispatcherTest, EachFilterOffSuppressesOnlyItsKind) {
    const std::string batch = test::zveiLine(2, 12345, 4) + "\r\n" + test::fmsLine(1, 3, "") +
                              "\r\n" + test::pocsagLine(1234567, 0, "") + "\r\n";
    struct Case {
        int ProgramState::*filter;
        const char* missing;
    };
    for (const Case c : {Case{&ProgramState::ZveiFilter, "SK2: 12-345"},
                         Case{&ProgramState::FmsFilter, "SK1: 6 2 35"},
                         Case{&ProgramState::PocsagFilter, "Pocsag"}}) {
        list.entries.clear();
        state.ZveiFilter = state.FmsFilter = state.PocsagFilter = 1;
        state.*c.filter = 0;
        receive(batch);
        std::size_t hits = 0;
        for (const std::string& e : list.entries) {
            hits += e.find(c.missing) != std::string::npos;
        }
        EXPECT_EQ(hits, 0u) << c.missing;
        EXPECT_EQ(list.entries.size(), 5u - (c.missing == std::string("Pocsag") ? 3 : 1));
    }
}

TEST_F(DispatcherTest, AnswersAndInformationLines) {
    state.ServerConfirmed = 1;
    receive("101 Fehler im Befehl\r\n");
    EXPECT_EQ(display.info, "Antwort 101 Feh  (Fehler)");
    EXPECT_EQ(state.ServerConfirmed, 0);
    EXPECT_TRUE(list.entries.empty());

    receive("100\r\n \r\n");  // blank lines alone behind it, into an empty list
    EXPECT_EQ(display.info, "Verbindung zu FUNKWART OK");
    EXPECT_EQ(state.ServerConfirmed, 1);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.selected, -1);

    receive("100\r\n111:1:48616c6c6f\r\n111:4:WXYZ\r\n" + test::zveiLine(1, 11111, 0) + "\r\n");
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0], "111:1:Hallo");
    EXPECT_EQ(list.entries[1], "111:4:WXYZ");
    EXPECT_EQ(state.MessageLine, "WXYZ");
    EXPECT_EQ(list.entries[2].substr(0, 11), "SK1: 11-111");
    EXPECT_TRUE(std::filesystem::exists(dir.file("AW.dat")));
}

TEST_F(DispatcherTest, RawFieldShowsWhatTheReceiveCompleted) {
    receive(" \r\n");  // the keep-alive is neither shown nor processed
    EXPECT_EQ(display.raw, "unchanged");
    EXPECT_EQ(display.info, "unchanged");
    receive("\r\n");
    EXPECT_EQ(display.raw, "");
    receive("ABC\r\nDE");
    EXPECT_EQ(display.raw, "ABC");
    receive("F\r\n");
    EXPECT_EQ(display.raw, "DEF");
    state.ConnectStep = 1;
    receive(test::zveiLine(1, 11111, 0) + "\r\n");
    EXPECT_EQ(display.raw, "DEF");
    EXPECT_TRUE(list.entries.empty() == false);
}

TEST_F(DispatcherTest, RemoteControlMinimizesAndShowsTheWindow) {
    state.RemoteControlId = "62350007";
    receive(test::fmsLine(7, 0, "") + "\r\n" + test::fmsLine(7, 1, "") + "\r\n" +
            test::fmsLine(7, 2, "") + "\r\n" + test::fmsLine(8, 0, "") + "\r\n");
    EXPECT_EQ(display.actions,
              (std::vector<WindowAction>{WindowAction::Minimize, WindowAction::ShowNormal}));
    EXPECT_EQ(list.entries.size(), 4u);  // every status line still shown
}

TEST_F(DispatcherTest, PocsagAddressOfZerosIsShownLikeAnyOther) {
    receive(test::pocsagLine(17, 1, "Probe") + "\r\n");
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(list.entries[1].substr(0, 20), "SK1: Adr. 0000017/B ");
    EXPECT_EQ(list.entries[2], "     Probe");
}

TEST_F(DispatcherTest, LogFailureStillShowsEveryLineAndIsReportedOnce) {
    OutputPath unwritable(state, list, dir.file("missing/AW.dat"));
    MessageDispatcher failing(state, unwritable, list, display, clock);
    input.feed(test::zveiLine(2, 12345, 3) + "\r\n" + test::pocsagLine(1234567, 2, "X") + "\r\n");
    EXPECT_THROW(failing.dispatchPending(input), LogWriteError);
    EXPECT_EQ(list.entries.size(), 2u + 4u);
    EXPECT_FALSE(input.hasLine());
}

}  // namespace
}  // namespace lw
