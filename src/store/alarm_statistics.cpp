/*
 * Gathers running figures from alarms and turns them into lists on request. add() feeds two
 * separate sets of maps: the status times of FMS vehicles, which repeats update too, and the
 * counts per day and code, which repeats leave alone. The query methods are const and work on
 * these maps or on copies, so they can be called at any point between additions. A status still
 * running is held apart from the finished times, and only statusTimes() adds it, up to the end it
 * is given.
 */
#include "store/alarm_statistics.h"

#include <QDate>
#include <algorithm>
#include <array>

namespace lw {

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// Uses the offset stored with the alarm, so the day is the one at the alarm's own local time.
// Division rounds towards zero, hence the second form for times before 1970: -1 ms gives -86400000
// / 86400000 = -1, the last day of 1969, where plain division would give day 0.
std::int64_t localDay(const HistoryAlarm& alarm) {
    const std::int64_t localMs = alarm.timeMs + std::int64_t{alarm.utcOffsetMinutes} * 60'000;
    return localMs >= 0 ? localMs / kDayMs : (localMs - kDayMs + 1) / kDayMs;
}

QDate dateOf(std::int64_t day) {
    return QDate(1970, 1, 1).addDays(day);
}

const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                                             "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

// Keys compare only within one kind of period: a day number, the day number of a week's Monday, or
// a running month number.
struct Period {
    std::int64_t key = 0;  // sorts as the periods do
    std::string label;
    std::string shortLabel;
};

// The period a day falls in.
Period periodOf(std::int64_t day, StatisticsPeriod period) {
    const QDate date = dateOf(day);
    switch (period) {
        case StatisticsPeriod::Day:
            return {day, date.toString("dd.MM.yyyy").toStdString(),
                    date.toString("dd.MM.").toStdString()};
        case StatisticsPeriod::Week: {
            int year = 0;
            // The week's year can differ from the date's: 1 January 2027 is a Friday and belongs
            // to KW 53/2026.
            const int week = date.weekNumber(&year);
            // All seven days share their Monday's number. Day 0 was a Thursday, so its week has
            // the key 0 - (4 - 1) = -3.
            return {day - (date.dayOfWeek() - 1),
                    "KW " + std::to_string(week) + "/" + std::to_string(year),
                    "KW " + std::to_string(week)};
        }
        case StatisticsPeriod::Month: {
            const std::string month = kMonths[static_cast<std::size_t>(date.month() - 1)];
            // Months run on across the year's end: December 2026 is 2026 * 12 + 11 = 24323,
            // January 2027 is 24324.
            return {std::int64_t{date.year()} * 12 + date.month() - 1,
                    month + " " + std::to_string(date.year()),
                    month + " " + date.toString("yy").toStdString()};
        }
    }
    return {day, {}, {}};
}

}  // namespace

void AlarmStatistics::add(const HistoryAlarm& alarm) {
    if (alarm.kind == AlarmKind::Fms && alarm.fmsDirection != "1" && !alarm.fmsStatus.empty()) {
        // A vehicle's report, repeat or not: the time in a status runs until a different one.
        Since& current = m_current[alarm.code];
        // The same status reported again keeps its first time. Status 3 at 1000 ms and 4000 ms,
        // then 4 at 9000 ms, books 8000 ms for 3. The difference is not clamped, so the alarms
        // must come in time order.
        if (current.status != alarm.fmsStatus) {
            if (!current.status.empty()) {
                m_statusMs[{alarm.code, current.status}] += alarm.timeMs - current.sinceMs;
            } else {
                m_statusMs.emplace(StatusKey{alarm.code, alarm.fmsStatus}, 0);
            }
            current = {alarm.fmsStatus, alarm.timeMs};
        }
        if (!alarm.statusText.empty()) {
            m_statusTexts[{alarm.code, alarm.fmsStatus}] = alarm.statusText;
        }
        if (!alarm.name.empty()) {
            m_names[alarm.code] = alarm.name;
        }
    }
    // Must stay below the status part: a repeat may still change a vehicle's status, but is not
    // counted again.
    if (alarm.repeat) {
        return;
    }
    ++m_total;
    ++m_perDay[localDay(alarm)];
    // Kind and code form the key together, so the same code under two kinds is counted separately.
    CodeCount& code = m_codes[{static_cast<int>(alarm.kind), alarm.code}];
    code.kind = alarm.kind;
    code.code = alarm.code;
    if (!alarm.name.empty()) {
        code.name = alarm.name;
    }
    ++code.count;
}

std::vector<PeriodCount> AlarmStatistics::perPeriod(StatisticsPeriod period) const {
    std::vector<PeriodCount> out;
    if (m_perDay.empty()) {
        return out;
    }
    std::int64_t lastKey = 0;
    // Walks every day of the span, not just those with alarms, which is what yields the empty
    // periods: alarms in January and March only give February with 0.
    for (std::int64_t day = m_perDay.begin()->first; day <= m_perDay.rbegin()->first; ++day) {
        Period p = periodOf(day, period);
        // Key 0 is a real one (1 January 1970), so lastKey alone cannot tell that nothing has been
        // added yet.
        if (out.empty() || p.key != lastKey) {
            out.push_back({std::move(p.label), std::move(p.shortLabel), 0});
            lastKey = p.key;
        }
        const auto it = m_perDay.find(day);
        if (it != m_perDay.end()) {
            out.back().count += it->second;
        }
    }
    return out;
}

StatisticsPeriod AlarmStatistics::suitablePeriod() const {
    if (m_perDay.empty()) {
        return StatisticsPeriod::Day;
    }
    // Both end days count: alarms on a single day give 1. Up to 62 days are shown as days, 63 to
    // 420 as weeks, from 421 on as months.
    const std::int64_t days = m_perDay.rbegin()->first - m_perDay.begin()->first + 1;
    return days <= 62       ? StatisticsPeriod::Day
           : days <= 7 * 60 ? StatisticsPeriod::Week
                            : StatisticsPeriod::Month;
}

std::vector<CodeCount> AlarmStatistics::top(std::size_t n) const {
    std::vector<CodeCount> out;
    out.reserve(m_codes.size());
    for (const auto& [key, code] : m_codes) {
        out.push_back(code);
    }
    // The map's order (kind, code) stays among equal counts.
    std::stable_sort(out.begin(), out.end(),
                     [](const CodeCount& a, const CodeCount& b) { return a.count > b.count; });
    if (out.size() > n) {
        out.resize(n);
    }
    return out;
}

std::vector<StatusTime> AlarmStatistics::statusTimes(std::int64_t endMs) const {
    // A copy, so that the running status is not booked for good and a later call with another
    // endMs starts from the same figures.
    std::map<StatusKey, std::int64_t> times = m_statusMs;
    for (const auto& [code, current] : m_current) {
        // An endMs before the last change adds nothing, yet the status still gets its entry.
        times[{code, current.status}] += std::max<std::int64_t>(0, endMs - current.sinceMs);
    }
    std::vector<StatusTime> out;
    for (const auto& [key, ms] : times) {
        const auto& [code, status] = key;
        StatusTime t;
        t.code = code;
        const auto name = m_names.find(code);
        t.name = name == m_names.end() ? std::string() : name->second;
        t.status = status;
        const auto text = m_statusTexts.find(key);
        t.statusText = text == m_statusTexts.end() ? std::string() : text->second;
        t.ms = ms;
        out.push_back(std::move(t));
    }
    return out;
}

// Shows the largest unit that fits and the next smaller one, cutting off the rest: 100000 s become
// "1 d 03 h", 3900 s "1 h 05 min". Negative times count as 0.
std::string durationText(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(0, ms) / 1000;
    const auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (s >= 86400) {
        return std::to_string(s / 86400) + " d " + two(s % 86400 / 3600) + " h";
    }
    if (s >= 3600) {
        return std::to_string(s / 3600) + " h " + two(s % 3600 / 60) + " min";
    }
    if (s >= 60) {
        return std::to_string(s / 60) + " min " + two(s % 60) + " s";
    }
    return std::to_string(s) + " s";
}

}  // namespace lw
