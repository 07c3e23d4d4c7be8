#include "alarms/zvei_lines.h"

#include "core/text.h"

namespace lw {

ZveiLines zveiAlarmLines(std::string_view message, const Stamp& stamp) {
    ZveiLines lines;
    // 17 blanks put the date at column 29 with a one-digit channel, under the POCSAG address
    // line's date.
    lines.first = "SK" + std::to_string(numericValueAt(message, 16)) + ": " + mid(message, 18, 2) +
                  "-" + mid(message, 20, 3) + std::string(17, ' ') + stamp.date + " - " +
                  stamp.time;

    const std::string type = charAt(message, 24);
    if (type == "1") {
        lines.extraText = "mit Weckton";
    } else if (type == "2") {
        lines.extraText = "Sirenenalarm Feuer";
    } else if (type == "3") {
        lines.extraText = "Sirenenalarm Probe";
    }
    return lines;
}

}  // namespace lw
