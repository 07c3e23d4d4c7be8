#pragma once
// One alarm as the history keeps it: the alarm's fields in UTF-8, its time as a point in time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "alarms/alarm_event.h"

namespace lw {

struct LocalSecond {
    std::int64_t seconds = 0;  // since 1970, UTC
    int offsetSeconds = 0;
};

// A stamp as the lines show it ("dd.MM.yyyy", "hh:mm:ss") read as local time; nothing when it
// is no valid time.
std::optional<LocalSecond> localSecond(const Stamp& stamp);

struct HistoryAlarm {
    std::int64_t rowid = 0;  // 0 before it is stored
    std::string id;
    std::int64_t timeMs = 0;   // UTC, milliseconds since 1970
    int utcOffsetMinutes = 0;  // of the local time the lines showed
    AlarmKind kind = AlarmKind::Zvei;
    int channel = 0;
    std::string code;  // letters in capitals
    std::string alarmType;
    std::string fmsStatus;
    std::string fmsDirection;
    std::string fmsTki;
    int pocsagFunction = -1;
    std::string pocsagSub;  // "A" to "D" or empty
    std::string text;
    std::string name;
    std::string statusText;
    std::string lines;  // the output lines as shown, '\n'-joined
    bool repeat = false;
    bool shown = true;
    std::string raw;
    std::string station;  // of the central history: the station that wrote it
};

// The alarm's time: its stamp read as local time, with the milliseconds of `receivedMs` (the
// clock when it was handed over) when that falls in the same second; `receivedMs` alone when
// the stamp is no date.
HistoryAlarm historyAlarmOf(const AlarmEvent& event, std::int64_t receivedMs);

// The alarm as the pipeline had it (texts back in Windows-1252), for what is built from events.
AlarmEvent eventOf(const HistoryAlarm& alarm);

// "dd.MM.yyyy hh:mm:ss" of the alarm's time in its own UTC offset, as the lines showed it.
std::string localTimeText(const HistoryAlarm& alarm);

}  // namespace lw
