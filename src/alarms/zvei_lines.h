#pragma once
// Output lines of a ZVEI five-tone alarm.
#include <string>
#include <string_view>

#include "core/clock.h"

namespace lw {

struct ZveiLines {
    std::string first;      // channel, code and time of reception
    std::string extraText;  // name of the alarm type, empty for unknown types
};

// `message` is the received alarm beginning with "300", with or without its line end. The
// second output line, when extraText is not empty, is five blanks followed by extraText.
// Control characters in the fields show as blanks.
// "mit Weckton" and the other names of the alarm types; empty for any other character.
std::string zveiTypeText(char alarmType);

ZveiLines zveiAlarmLines(std::string_view message, const Stamp& stamp);

}  // namespace lw
