#pragma once
// What one alarm looks like on the broker: its topic and its JSON message, with the field
// names that alarm tools already read.
#include <string>
#include <string_view>

#include "alarms/alarm_event.h"

namespace lw {

// One topic level from outside data: every character outside printable ASCII and '+', '#', '/'
// become '_', so that no alarm can choose where its message goes or subscribe-like wildcards
// reach the broker; leading and trailing blanks are dropped, and nothing left gives "_".
std::string topicSegment(std::string_view cp1252);

// The prefix from the settings: its levels stay, wildcards and control characters become '_'.
std::string topicPrefix(std::string_view cp1252);

// <prefix>/alarm/zvei/<code>, <prefix>/alarm/fms/<identifier in upper case>,
// <prefix>/alarm/pocsag/<address><A to D, none when the function is not 0 to 3>,
// <prefix>/alarm/probe.
std::string alarmTopic(std::string_view prefix, const AlarmEvent& event);

// Compact UTF-8 JSON. Every kind: id (the alarm's), type ("zvei", "fms", "pocsag", "probe"),
// timestamp (ISO 8601 with the UTC offset, from the stamp as local time; "" when the stamp is
// no date), channel (number), description (name or ""), duplicate (bool), raw (the server's
// line).
// ZVEI: zvei (code), alarmType (the type digit as text, "" when none), alarmTypeText.
// FMS: fms (identifier), status, direction ("0" from the vehicle, "1" to it), directionText,
// tsi (the digit as sent), tsiText ("I" to "IV" as the line shows it), statusText, text.
// POCSAG: ric (address), function (the digit as sent, null when the message has no digit
// there), functionChar (the character AW.dat shows for it, "" when none), msg.
// Probe: text ("Probealarm ausgelöst von <wer>"); description is "Probealarm", raw "".
std::string alarmPayload(const AlarmEvent& event);

}  // namespace lw
