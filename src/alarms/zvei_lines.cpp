#include "alarms/zvei_lines.h"

#include <utility>

#include "core/text.h"

namespace lw {

std::string zveiTypeText(char alarmType) {
    switch (alarmType) {
        case '1':
            return "mit Weckton";
        case '2':
            return "Sirenenalarm Feuer";
        case '3':
            return "Sirenenalarm Probe";
        default:
            return {};
    }
}

ZveiLines zveiAlarmLines(std::string_view message, const Stamp& stamp) {
    // A short line would otherwise carry its line end into the fields.
    message = withoutLineEnd(message);
    ZveiLines lines;
    // 17 blanks put the date at column 29 with a one-digit channel, under the POCSAG address
    // line's date.
    std::string& first = lines.first;
    first.reserve(64);
    first += "SK";
    first += static_cast<char>('0' + numericValueAt(message, 16));
    first += ": ";
    first += midView(message, 18, 2);
    first += '-';
    first += midView(message, 20, 3);
    first.append(17, ' ');
    first += stamp.date;
    first += " - ";
    first += stamp.time;
    first = blankControls(std::move(first));

    const std::string_view type = midView(message, 24, 1);
    lines.extraText = zveiTypeText(type.empty() ? ' ' : type.front());
    return lines;
}

}  // namespace lw
