// The pace of commands while alarms flood in: each rule has its own budget, and a start over
// it waits instead of being lost.
#include "alerting/command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lw {
namespace {

class RecordingLauncher final : public CommandLauncher {
  public:
    std::vector<std::string> launched;  // "line:first argument"
    void launch(const AlarmCommand& command) noexcept override {
        launched.push_back(std::to_string(command.line) + ":" +
                           command.arguments.value(0).toStdString());
    }
};

class RecordingTicker final : public Ticker {
  public:
    bool active = false;
    void setActive(bool on) override { active = on; }
};

class CommandPace : public ::testing::Test {
  protected:
    FixedClock clock;
    RecordingLauncher launcher;
    RecordingTicker ticker;
    std::vector<QString> reports;
    CommandRunner runner{clock, launcher, ticker,
                         [this](const QString& m) { reports.push_back(m); }};
    int next = 1;

    // `count` alarms of the rule in `line`, numbered on from the last.
    void alarms(std::size_t line, int count) {
        for (int i = 0; i < count; ++i) {
            AlarmCommand command;
            command.program = "prog";
            command.line = line;
            command.arguments = {QString::number(next++)};
            runner.start(command);
        }
    }
    // The ticker's timer firing at `second`.
    void tickAt(std::int64_t second) {
        clock.setSteadySeconds(second);
        runner.tick();
    }
    std::vector<std::string> range(std::size_t line, int from, int to) const {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) {
            out.push_back(std::to_string(line) + ":" + std::to_string(i));
        }
        return out;
    }
};

TEST_F(CommandPace, AStartOverTheBudgetWaitsForTheWindowAndIsNotLost) {
    clock.setSteadySeconds(100);
    alarms(4, 25);
    EXPECT_EQ(launcher.launched, range(4, 1, 20));
    EXPECT_EQ(runner.waiting(), 5u);
    EXPECT_TRUE(ticker.active) << "nothing would start the waiting ones";
    tickAt(109);
    EXPECT_EQ(launcher.launched.size(), 20u);
    tickAt(110);
    EXPECT_EQ(launcher.launched, range(4, 1, 25));
    EXPECT_EQ(runner.waiting(), 0u);
    tickAt(111);
    EXPECT_FALSE(ticker.active);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CommandPace, EachRuleHasABudgetOfItsOwn) {
    clock.setSteadySeconds(100);
    alarms(4, 30);
    alarms(9, 2);  // the important rule, after a flood of another
    std::vector<std::string> expected = range(4, 1, 20);
    expected.push_back("9:31");
    expected.push_back("9:32");
    EXPECT_EQ(launcher.launched, expected);
}

TEST_F(CommandPace, ARuleStartsItsCommandsInTheOrderOfTheAlarms) {
    clock.setSteadySeconds(100);
    alarms(4, 21);
    // The window has room again, but the rule's older command has not been ticked out yet.
    clock.setSteadySeconds(110);
    alarms(4, 1);
    EXPECT_EQ(launcher.launched.size(), 20u);
    runner.tick();
    EXPECT_EQ(launcher.launched, range(4, 1, 22));
}

TEST_F(CommandPace, ASteadyPaceNeverWaits) {
    for (std::int64_t second = 0; second < 12; ++second) {
        clock.setSteadySeconds(second);
        alarms(4, 2);
        EXPECT_EQ(runner.waiting(), 0u) << second;
    }
    EXPECT_EQ(launcher.launched.size(), 24u);
}

TEST_F(CommandPace, BeyondTheBoundOfWaitingTheOldestIsDroppedAndNamed) {
    clock.setSteadySeconds(100);
    alarms(4, 20 + 1000);
    EXPECT_EQ(runner.waiting(), 1000u);
    EXPECT_TRUE(reports.empty());
    alarms(7, 1);  // starts at once: its rule has room
    alarms(4, 1);
    EXPECT_EQ(runner.waiting(), 1000u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], QString::fromUtf8("alarme.csv Zeile 4: Befehl »prog« nicht gestartet: "
                                            "schon 1000 Befehle warten, zu viele Alarme auf "
                                            "einmal"));
    tickAt(110);
    // The 21st was the oldest waiting one.
    std::vector<std::string> expected = range(4, 1, 20);
    expected.push_back("7:1021");
    for (const std::string& s : range(4, 22, 41)) {
        expected.push_back(s);
    }
    EXPECT_EQ(launcher.launched, expected);
}

}  // namespace
}  // namespace lw
