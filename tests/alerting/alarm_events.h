/*
 * Builds ZVEI, FMS and POCSAG alarms with a fixed stamp and one channel per kind, so that tests
 * can write out the expected texts. Name, status text and the duplicate mark are not set here;
 * tests that need them change the returned copy.
 */
#pragma once
// Alarms as the rules get them, built field by field.
#include <string>

#include "alarms/alarm_event.h"

namespace lw::test {

inline AlarmEvent zveiAlarm(std::string code) {
    AlarmEvent e;
    e.kind = AlarmKind::Zvei;
    e.code = std::move(code);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 2;
    e.line = "12.03.2011 18:05:12 ZVEI " + e.code;
    return e;
}

inline AlarmEvent fmsAlarm(std::string code, char status, std::string text = "") {
    AlarmEvent e;
    e.kind = AlarmKind::Fms;
    e.code = std::move(code);
    e.status = status;
    // '0' is from the vehicle; tests of the other direction put '1' here.
    e.direction = '0';
    e.text = std::move(text);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 1;
    // Reads e.code, because the parameter has been moved from.
    e.line = "12.03.2011 18:05:12 FMS " + e.code;
    return e;
}

inline AlarmEvent pocsagAlarm(std::string code, char subAddress, std::string text = "") {
    AlarmEvent e;
    e.kind = AlarmKind::Pocsag;
    e.code = std::move(code);
    e.subAddress = subAddress;
    // A blank means that no sub-address was sent and gives -1; otherwise A to D become 0 to 3.
    e.function = subAddress == ' ' ? -1 : subAddress - 'A';
    e.text = std::move(text);
    e.stamp = {"12.03.2011", "18:05:12"};
    e.channel = 3;
    e.line = "12.03.2011 18:05:12 SK3: Adr. " + e.code;
    return e;
}

inline constexpr const char* kRulesHeader = "art;muster;text;ton;hinweis;vorne;befehl\n";

}  // namespace lw::test
