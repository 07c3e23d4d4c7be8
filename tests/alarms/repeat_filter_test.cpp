// Repeats within the window are marked, alarms that differ in any part of their key are not,
// and a long run keeps only the keys of one window.
#include "alarms/repeat_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "alarm_stream.h"

namespace lw {
namespace {

AlarmEvent zvei(int code, int type) {
    return zveiEvent(test::zveiLine(1, code, type), test::kStamp, "", {});
}
AlarmEvent fms(const char* message) {
    return fmsEvent(message, test::kStamp, "", {});
}
AlarmEvent pocsag(int address, int function, const std::string& text) {
    return pocsagEvent(test::pocsagLine(address, function, text), test::kStamp, "", {});
}

struct Arrival {
    AlarmEvent event;
    std::int64_t second;
    bool repeat;
};

struct RepeatCase {
    const char* name;
    int window;
    std::vector<Arrival> arrivals;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

class RepeatCases : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatCases, MarksOnlyRepeats) {
    RepeatFilter filter(GetParam().window);
    int i = 0;
    for (const Arrival& a : GetParam().arrivals) {
        EXPECT_EQ(filter.isRepeat(a.event, a.second), a.repeat) << "arrival " << i;
        ++i;
    }
}

const char* const kFmsFromVehicle = "310:2010-12-13 1 62350001 3   0 1";
const char* const kFmsToVehicle = "310:2010-12-13 1 62350001 3   1 1";

INSTANTIATE_TEST_SUITE_P(
    Table, RepeatCases,
    ::testing::Values(RepeatCase{"SameZveiWithinTheWindow",
                                 10,
                                 {{zvei(12345, 1), 100, false}, {zvei(12345, 1), 109, true}}},
                      RepeatCase{"SameZveiAfterTheWindow",
                                 10,
                                 {{zvei(12345, 1), 100, false}, {zvei(12345, 1), 110, false}}},
                      RepeatCase{"ZveiOtherTypeIsNew",
                                 10,
                                 {{zvei(12345, 1), 100, false}, {zvei(12345, 2), 101, false}}},
                      RepeatCase{"RepeatedCallsKeepEachOtherRepeats",
                                 10,
                                 {{zvei(12345, 1), 100, false},
                                  {zvei(12345, 1), 108, true},
                                  {zvei(12345, 1), 116, true},
                                  {zvei(12345, 1), 127, false}}},
                      RepeatCase{"FmsOtherDirectionIsNew",
                                 10,
                                 {{fms(kFmsFromVehicle), 100, false},
                                  {fms(kFmsToVehicle), 100, false},
                                  {fms(kFmsFromVehicle), 105, true}}},
                      RepeatCase{"PocsagTextAfterAToneOnlyCallIsNew",
                                 10,
                                 {{pocsag(1234567, 0, ""), 100, false},
                                  {pocsag(1234567, 0, "Brand B3"), 101, false},
                                  {pocsag(1234567, 0, "Brand B3"), 102, true},
                                  {pocsag(1234567, 1, "Brand B3"), 103, false}}},
                      RepeatCase{"WindowZeroMarksNothing",
                                 0,
                                 {{zvei(12345, 1), 100, false}, {zvei(12345, 1), 100, false}}}));

TEST(RepeatFilter, ForgetsKeysOlderThanTheWindow) {
    RepeatFilter filter(10);
    // 100,000 different alarms, one a second: only the last window's keys may stay.
    for (int i = 0; i < 100000; ++i) {
        filter.isRepeat(zvei(i % 100000, 1), i);
    }
    EXPECT_LE(filter.keysKept(), 10U);
    EXPECT_FALSE(filter.isRepeat(zvei(0, 1), 100000));
    EXPECT_TRUE(filter.isRepeat(zvei(99995, 1), 100000));
}

}  // namespace
}  // namespace lw
