/*
 * Supplies alarm events in two ways: with fields set directly, where a test needs exact values
 * without parsing, and from server lines, where the builders derive the fields. Directly built
 * events share one fixed stamp and have a channel fixed per kind, so tests can compare against
 * constants.
 */
#pragma once
// Alarm events for tests: built field by field, as the rules get them, or from server lines by
// the same builders the dispatcher uses.
#include <string>
#include <string_view>
#include <vector>

#include "../alarms/alarm_stream.h"
#include "alarms/alarm_event.h"

namespace lw::test {

inline AlarmEvent zveiAlarm(std::string code) {
    AlarmEvent e;
    e.kind = AlarmKind::Zvei;
    e.code = std::move(code);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 2;
    // Reads e.code, because the parameter has been moved from.
    e.line = "12.03.2011 18:05:12 ZVEI " + e.code;
    return e;
}

inline AlarmEvent fmsAlarm(std::string code, char status, std::string text = "") {
    AlarmEvent e;
    e.kind = AlarmKind::Fms;
    e.code = std::move(code);
    e.status = status;
    e.direction = '0';
    e.text = std::move(text);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 1;
    e.line = "12.03.2011 18:05:12 FMS " + e.code;
    return e;
}

inline AlarmEvent pocsagAlarm(std::string code, char subAddress, std::string text = "") {
    AlarmEvent e;
    e.kind = AlarmKind::Pocsag;
    e.code = std::move(code);
    e.subAddress = subAddress;
    // The letter becomes a number from zero, 'A' giving 0 and 'D' giving 3; a blank means no
    // sub-address and gives -1.
    e.function = subAddress == ' ' ? -1 : subAddress - 'A';
    e.text = std::move(text);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 3;
    e.line = "12.03.2011 18:05:12 SK3: Adr. " + e.code;
    return e;
}

// Ends with a line break, so rule rows can be appended directly.
inline constexpr const char* kRulesHeader = "art;muster;text;ton;hinweis;vorne;befehl\n";

inline AlarmEvent eventOf(std::string_view line) {
    // The first three characters choose the builder; whatever is neither 300 nor 310 goes to the
    // POCSAG one.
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
