#pragma once
// The text of the desktop notification for an alarm.
#include <QString>

#include "alarms/alarm_event.h"

namespace lw {

struct AlarmNotice {
    QString title;
    QString body;
};

// Title: the name, else the code (POCSAG with its sub-address letter, "1234567B"); for FMS
// followed by the status text, else "Status <c>" ("HLF 20: Einsatz übernommen",
// "62350001: Status 3"). Body: the text, else the alarm's output line.
AlarmNotice alarmNotice(const AlarmEvent& event);

}  // namespace lw
