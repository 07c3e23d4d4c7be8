// Repeats within the window are marked, alarms that differ in any part of their key are not,
// and a long run keeps only the keys of one window.
#include "alarms/repeat_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "alarm_stream.h"

namespace lw {
namespace {

// The stamp is the same for every event built here, so two events differ only in the arguments,
// and time reaches the filter only through the separate millisecond value.
AlarmEvent zvei(int code, int type) {
    return zveiEvent(test::zveiLine(1, code, type), test::kStamp, "", {});
}
AlarmEvent fms(const char* message) {
    return fmsEvent(message, test::kStamp, "", {});
}
AlarmEvent pocsag(int address, int function, const std::string& text) {
    return pocsagEvent(test::pocsagLine(address, function, text), test::kStamp, "", {});
}

AlarmEvent probe() {
    return probeEvent(test::kStamp, "Leitstelle");
}

struct Arrival {
    AlarmEvent event;
    std::int64_t ms;  // on the steady clock
    bool repeat;
};

// The arrivals go to one filter in the order listed, so each expected result depends on the ones
// before it.
struct RepeatCase {
    const char* name;
    std::int64_t window;  // ms
    std::vector<Arrival> arrivals;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << c.name;
}

class RepeatCases : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatCases, MarksOnlyRepeats) {
    // A new filter for each case, so no key carries over from another. The call in the loop also
    // records the arrival, so it has to be made exactly once for each.
    RepeatFilter filter(GetParam().window);
    int i = 0;
    for (const Arrival& a : GetParam().arrivals) {
        EXPECT_EQ(filter.isRepeat(a.event, a.ms), a.repeat) << "arrival " << i;
        ++i;
    }
}

// These two lines differ only in the direction digit, 0 or 1.
const char* const kFmsFromVehicle = "310:2010-12-13 1 62350001 3   0 1";
const char* const kFmsToVehicle = "310:2010-12-13 1 62350001 3   1 1";

INSTANTIATE_TEST_SUITE_P(
    Table, RepeatCases,
    ::testing::Values(
        RepeatCase{"SameZveiWithinTheWindow",
                   10'000,
                   {{zvei(12345, 1), 100'000, false}, {zvei(12345, 1), 109'000, true}}},
        RepeatCase{"SameZveiAfterTheWindow",
                   10'000,
                   {{zvei(12345, 1), 100'000, false}, {zvei(12345, 1), 110'000, false}}},
        RepeatCase{"ZveiOtherTypeIsNew",
                   10'000,
                   {{zvei(12345, 1), 100'000, false}, {zvei(12345, 2), 101'000, false}}},
        RepeatCase{"RepeatedCallsKeepEachOtherRepeats",
                   10'000,
                   {{zvei(12345, 1), 100'000, false},
                    {zvei(12345, 1), 108'000, true},
                    {zvei(12345, 1), 116'000, true},
                    {zvei(12345, 1), 127'000, false}}},
        RepeatCase{"FmsOtherDirectionIsNew",
                   10'000,
                   {{fms(kFmsFromVehicle), 100'000, false},
                    {fms(kFmsToVehicle), 100'000, false},
                    {fms(kFmsFromVehicle), 105'000, true}}},
        RepeatCase{"PocsagTextAfterAToneOnlyCallIsNew",
                   10'000,
                   {{pocsag(1234567, 0, ""), 100'000, false},
                    {pocsag(1234567, 0, "Brand B3"), 101'000, false},
                    {pocsag(1234567, 0, "Brand B3"), 102'000, true},
                    {pocsag(1234567, 1, "Brand B3"), 103'000, false}}},
        // Both repeats are under 10 s apart, but 10 s in whole seconds.
        RepeatCase{"CountedInMilliseconds",
                   10'000,
                   {{zvei(12345, 1), 100'900, false},
                    {zvei(12345, 1), 110'800, true},
                    {zvei(12345, 1), 120'800, false},
                    {zvei(54321, 1), 130'999, false},
                    {zvei(54321, 1), 140'000, true}}},
        // Each probe tests the chain anew, and a real alarm stays a repeat of the one before
        // however many probes came between.
        RepeatCase{"ProbeIsNeverARepeat",
                   10'000,
                   {{zvei(12345, 1), 100'000, false},
                    {probe(), 100'500, false},
                    {probe(), 100'600, false},
                    {zvei(12345, 1), 101'000, true}}},
        RepeatCase{"WindowZeroMarksNothing",
                   0,
                   {{zvei(12345, 1), 100'000, false}, {zvei(12345, 1), 100'000, false}}}));

TEST(RepeatFilter, ForgetsKeysOlderThanTheWindow) {
    RepeatFilter filter(10'000);
    // 100,000 different alarms, one a second: only the last window's keys may stay.
    for (int i = 0; i < 100000; ++i) {
        // The result does not matter here; the call is made to record the key. The codes run from
        // 0 to 99999 without repeating, so no key is renewed.
        filter.isRepeat(zvei(i % 100000, 1), std::int64_t{i} * 1000);
    }
    // The last call was at 99,999,000 ms, so only the ten codes from 99990 on are less than 10,000
    // ms old. This has to be read before the calls below, which record arrivals too.
    EXPECT_LE(filter.keysKept(), 10U);
    EXPECT_FALSE(filter.isRepeat(zvei(0, 1), 100'000'000));
    // Code 99995 arrived at 99,995,000 ms, 5 s earlier, so clearing out old keys must not have
    // taken it; code 0 above was last heard at 0 ms.
    EXPECT_TRUE(filter.isRepeat(zvei(99995, 1), 100'000'000));
}

}  // namespace
}  // namespace lw
