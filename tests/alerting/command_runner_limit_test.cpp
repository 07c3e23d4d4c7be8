// The bound on commands started while alarms flood in.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "alerting/command_runner.h"

namespace lw {
namespace {

struct Step {
    std::int64_t second;  // on the steady clock
    int commands;         // asked to start at that second
    int started;          // of them
};

// The steps of a case share one runner and one clock, so each builds on the starts before it; list
// them in rising order of seconds.
struct LimitCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CommandLimit, StartsAtMostTheBoundWithinTheWindow) {
    FixedClock clock;
    int calls = 0;
    // An empty string tells the runner that the command started; other text is the reason it did
    // not.
    CommandRunner runner(clock, [&](const AlarmCommand&) {
        ++calls;
        return QString();
    });
    AlarmCommand command;
    command.program = "prog";
    command.line = 4;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(step.second);
        clock.setSteadySeconds(step.second);
        const int before = calls;
        int refused = 0;
        for (int i = 0; i < step.commands; ++i) {
            const QString message = runner.start(command);
            if (!message.isEmpty()) {
                ++refused;
                EXPECT_EQ(message, QString::fromUtf8("alarme.csv Zeile 4: Befehl »prog« nicht "
                                                     "gestartet: schon 20 Befehle in 10 s, zu "
                                                     "viele Alarme auf einmal"));
            }
        }
        EXPECT_EQ(calls - before, step.started);
        EXPECT_EQ(refused, step.commands - step.started);
    }
}

// A start counts for 10 s: one made at 100 still blocks at 109 and no longer at 110. In
// RefusedStartsDoNotCount, 15 + 5 starts fill the bound by 105; at 110 the 15 drop out, the 5
// remain, and 15 of 20 go through. The steady pace just reaches the bound: at second 10, the 18
// starts of seconds 1 to 9 plus 2 make 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLimit,
    ::testing::Values(LimitCase{"BoundAtOnce", {{100, 25, 20}}},
                      LimitCase{"WindowSlides", {{100, 20, 20}, {109, 1, 0}, {110, 3, 3}}},
                      LimitCase{"RefusedStartsDoNotCount",
                                {{100, 15, 15}, {105, 10, 5}, {106, 10, 0}, {110, 20, 15}}},
                      LimitCase{"SteadyPaceNeverRefused",
                                {{0, 2, 2},
                                 {1, 2, 2},
                                 {2, 2, 2},
                                 {3, 2, 2},
                                 {4, 2, 2},
                                 {5, 2, 2},
                                 {6, 2, 2},
                                 {7, 2, 2},
                                 {8, 2, 2},
                                 {9, 2, 2},
                                 {10, 2, 2},
                                 {11, 2, 2},
                                 {30, 20, 20}}}));

// The launcher's own message comes back from start() unchanged, without the line and program that
// a refusal names.
TEST(CommandLimit, AFailedStartIsReportedAsItIs) {
    FixedClock clock;
    CommandRunner runner(clock, [](const AlarmCommand&) { return QString("kaputt"); });
    EXPECT_EQ(runner.start(AlarmCommand{}), "kaputt");
}

}  // namespace
}  // namespace lw
