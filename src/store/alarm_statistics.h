#pragma once
// Figures over a run of alarms from the history, oldest first: how many per day, week or month,
// which codes come most often, and for FMS how long each vehicle stood in each status (from one
// status to its next). Repeats of an alarm within the repeat window are the same alarm and
// count once.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "store/history_alarm.h"

namespace lw {

enum class StatisticsPeriod { Day, Week, Month };

struct PeriodCount {
    std::string label;       // "14.12.2026", "KW 51/2026", "Dez 2026"
    std::string shortLabel;  // "14.12.", "KW 51", "Dez 26": for a chart's axis
    std::size_t count = 0;
};

struct CodeCount {
    AlarmKind kind = AlarmKind::Zvei;
    std::string code;
    std::string name;  // the newest name the code had
    std::size_t count = 0;
};

struct StatusTime {
    std::string code;
    std::string name;
    std::string status;  // the status digit or letter
    std::string statusText;
    std::int64_t ms = 0;
};

class AlarmStatistics {
  public:
    // Oldest first, as the history gives them.
    void add(const HistoryAlarm& alarm);

    std::size_t total() const { return m_total; }
    // Every period from the first alarm's to the last one's, empty ones with 0, by local date.
    std::vector<PeriodCount> perPeriod(StatisticsPeriod period) const;
    // The period that gives at most about two months of bars: days, else weeks, else months.
    StatisticsPeriod suitablePeriod() const;
    // The `n` most frequent codes, most frequent first, equal counts by kind and code.
    std::vector<CodeCount> top(std::size_t n) const;
    // Per vehicle and status, by code and status: the time from each status report (vehicle to
    // control room) to the vehicle's next different one; the last one counts until `endMs`
    // (the end of the range asked for, or now).
    std::vector<StatusTime> statusTimes(std::int64_t endMs) const;

  private:
    struct Since {
        std::string status;
        std::int64_t sinceMs = 0;
    };
    using StatusKey = std::tuple<std::string, std::string>;  // code, status

    std::size_t m_total = 0;
    std::map<std::int64_t, std::size_t> m_perDay;  // days since 1970, local
    std::map<std::tuple<int, std::string>, CodeCount> m_codes;
    std::map<std::string, Since> m_current;  // by vehicle code
    std::map<StatusKey, std::int64_t> m_statusMs;
    std::map<std::string, std::string> m_names;      // vehicle code -> newest name
    std::map<StatusKey, std::string> m_statusTexts;  // newest text of a vehicle's status
};

// "1 h 05 min", "3 min 20 s", "12 s", "2 d 04 h".
std::string durationText(std::int64_t ms);

}  // namespace lw
