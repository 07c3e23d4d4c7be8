#pragma once
// Starting the command of an alarm rule.
#include <QString>

#include "alerting/alarm_command.h"

namespace lw {

// Starts `command` on its own, without a shell and without waiting for it: the program gets
// its arguments exactly as they are. Returns "" when it started, else a German message for
// the user naming the rule's line and the program. Never throws: it runs inside the alarm
// dispatch.
QString startCommand(const AlarmCommand& command) noexcept;

}  // namespace lw
