// Alarm ids: UUIDs of version 7 that sort by time, strictly increasing from one source even
// within one millisecond or when the clock steps back, and never the same twice.
#include "alarms/alarm_id.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace lw {
namespace {

TEST(AlarmId, Version7WithTheTimeFirst) {
    AlarmIdSource ids;
    // 2026-12-14 08:15:00.123 UTC
    const std::string id = ids.next(1'797'236'100'123, 0x0123456789ABCDEFu);
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(id.substr(0, 13), "01a2739e-8c1b") << "milliseconds since 1970, big-endian";
    const std::string now = ids.next();
    EXPECT_EQ(now.size(), 36u);
    EXPECT_GT(now, id) << "the system clock is later than 2026";
}

TEST(AlarmId, StrictlyIncreasingAndUniqueWhateverTheClockDoes) {
    const struct {
        const char* name;
        std::int64_t step;  // ms from one id to the next
    } cases[] = {{"same millisecond", 0}, {"clock steps back", -5}, {"one a millisecond", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AlarmIdSource ids;
        std::string last;
        std::int64_t ms = 1'797'236'100'000;
        for (int i = 0; i < 10'000; ++i) {
            const std::string id =
                ids.next(ms, 0x9E3779B97F4A7C15u * static_cast<std::uint64_t>(i));
            ASSERT_GT(id, last) << "id " << i;
            last = id;
            ms += c.step;
        }
    }
    // Two sources at once, as two stations writing to one history.
    AlarmIdSource a;
    AlarmIdSource b;
    std::set<std::string> seen;
    for (int i = 0; i < 10'000; ++i) {
        ASSERT_TRUE(seen.insert(a.next()).second);
        ASSERT_TRUE(seen.insert(b.next()).second);
    }
}

}  // namespace
}  // namespace lw
