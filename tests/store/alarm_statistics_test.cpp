// The figures of a small known run of alarms: per day, week and month with empty periods
// between, the most frequent codes with repeats counted once, and the time each vehicle stood
// in each status.
#include "store/alarm_statistics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>

namespace lw {
namespace {

using ::testing::ElementsAre;

// Local time in Central European Time, as the lines would show it.
HistoryAlarm at(const char* when, AlarmKind kind, const std::string& code) {
    HistoryAlarm a;
    const QDateTime local = QDateTime::fromString(when, "dd.MM.yyyy hh:mm");
    const QDateTime utc(local.date(), local.time(), Qt::UTC);
    a.utcOffsetMinutes = 60;
    a.timeMs = utc.toMSecsSinceEpoch() - 3'600'000;
    a.kind = kind;
    a.code = code;
    return a;
}

HistoryAlarm fms(const char* when, const char* status, const char* direction = "0") {
    HistoryAlarm a = at(when, AlarmKind::Fms, "6B4A0001");
    a.fmsStatus = status;
    a.fmsDirection = direction;
    a.name = "HLF 20";
    return a;
}

std::vector<std::pair<std::string, std::size_t>> counts(const std::vector<PeriodCount>& periods) {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const PeriodCount& p : periods) {
        out.emplace_back(p.label, p.count);
    }
    return out;
}

using Pair = std::pair<std::string, std::size_t>;

TEST(AlarmStatistics, KnownRunGivesKnownFigures) {
    AlarmStatistics stats;
    HistoryAlarm first = at("01.03.2026 08:00", AlarmKind::Zvei, "12345");
    first.name = "FF Nord";
    stats.add(first);
    HistoryAlarm repeat = at("01.03.2026 08:00", AlarmKind::Zvei, "12345");
    repeat.repeat = true;
    stats.add(repeat);
    stats.add(at("01.03.2026 23:59", AlarmKind::Zvei, "12345"));
    stats.add(fms("03.03.2026 10:00", "2"));
    stats.add(fms("03.03.2026 10:10", "3"));
    stats.add(fms("03.03.2026 10:12", "3"));       // the same status again
    stats.add(fms("03.03.2026 10:20", "C", "1"));  // to the vehicle: no status of its own
    stats.add(fms("03.03.2026 10:30", "4"));
    stats.add(at("03.03.2026 10:40", AlarmKind::Pocsag, "1234567"));

    EXPECT_EQ(stats.total(), 8u);
    EXPECT_THAT(counts(stats.perPeriod(StatisticsPeriod::Day)),
                ElementsAre(Pair{"01.03.2026", 2}, Pair{"02.03.2026", 0}, Pair{"03.03.2026", 6}));
    EXPECT_THAT(counts(stats.perPeriod(StatisticsPeriod::Week)),
                ElementsAre(Pair{"KW 9/2026", 2}, Pair{"KW 10/2026", 6}));
    EXPECT_THAT(counts(stats.perPeriod(StatisticsPeriod::Month)), ElementsAre(Pair{"Mär 2026", 8}));
    EXPECT_EQ(stats.suitablePeriod(), StatisticsPeriod::Day);

    const std::vector<CodeCount> top = stats.top(2);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].code, "6B4A0001");
    EXPECT_EQ(top[0].count, 5u);
    EXPECT_EQ(top[1].code, "12345");
    EXPECT_EQ(top[1].name, "FF Nord");
    EXPECT_EQ(top[1].count, 2u);

    // Until 11:00 of that day.
    const std::int64_t end = at("03.03.2026 11:00", AlarmKind::Fms, "").timeMs;
    std::vector<std::string> times;
    for (const StatusTime& t : stats.statusTimes(end)) {
        times.push_back(t.code + " " + t.name + " " + t.status + " " + durationText(t.ms));
    }
    EXPECT_THAT(times, ElementsAre("6B4A0001 HLF 20 2 10 min 00 s", "6B4A0001 HLF 20 3 20 min 00 s",
                                   "6B4A0001 HLF 20 4 30 min 00 s"));
}

TEST(AlarmStatistics, LongRangesGetWeeksOrMonthsAndNothingGivesNothing) {
    AlarmStatistics none;
    EXPECT_TRUE(none.perPeriod(StatisticsPeriod::Day).empty());
    EXPECT_TRUE(none.top(10).empty());
    EXPECT_TRUE(none.statusTimes(0).empty());

    AlarmStatistics season;
    season.add(at("01.01.2026 12:00", AlarmKind::Zvei, "12345"));
    season.add(at("30.06.2026 12:00", AlarmKind::Zvei, "12345"));
    EXPECT_EQ(season.suitablePeriod(), StatisticsPeriod::Week);
    EXPECT_EQ(season.perPeriod(StatisticsPeriod::Month).size(), 6u);

    AlarmStatistics years;
    years.add(at("01.01.2025 12:00", AlarmKind::Zvei, "12345"));
    years.add(at("31.12.2026 12:00", AlarmKind::Zvei, "12345"));
    EXPECT_EQ(years.suitablePeriod(), StatisticsPeriod::Month);
    const std::vector<PeriodCount> months = years.perPeriod(StatisticsPeriod::Month);
    ASSERT_EQ(months.size(), 24u);
    EXPECT_EQ(months.front().label, "Jan 2025");
    EXPECT_EQ(months.back().label, "Dez 2026");
}

TEST(AlarmStatistics, DurationsReadAsPeopleSayThem) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0 s"},
        {12'400, "12 s"},
        {200'000, "3 min 20 s"},
        {3'900'000, "1 h 05 min"},
        {187'200'000, "2 d 04 h"},
        {-5, "0 s"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(durationText(ms), text) << ms;
    }
}

}  // namespace
}  // namespace lw
