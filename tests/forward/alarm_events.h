#pragma once
// Alarm events built from server lines by the same builders the dispatcher uses.
#include <string>
#include <string_view>
#include <vector>

#include "../alarms/alarm_stream.h"
#include "alarms/alarm_event.h"

namespace lw::test {

inline AlarmEvent eventOf(std::string_view line) {
    if (line.substr(0, 3) == "300") {
        return zveiEvent(line, kStamp, "", {});
    }
    if (line.substr(0, 3) == "310") {
        return fmsEvent(line, kStamp, "", {});
    }
    return pocsagEvent(line, kStamp, "", {});
}

// The events of test::mixedAlarms(n), in order.
inline std::vector<AlarmEvent> mixedEvents(int n) {
    std::vector<AlarmEvent> events;
    for (const std::string& line : mixedAlarms(n)) {
        events.push_back(eventOf(line));
    }
    return events;
}

}  // namespace lw::test
