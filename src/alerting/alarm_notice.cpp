/*
 * Builds the notification from the alarm's fields, taking the next best field where one holds only
 * blanks.
 */
#include "alerting/alarm_notice.h"

#include "core/cp1252.h"
#include "core/text.h"

namespace lw {

AlarmNotice alarmNotice(const AlarmEvent& event) {
    std::string title = trimBlanks(event.name);
    if (title.empty()) {
        title = trimBlanks(event.code);
        // The letter goes only to a title made from the code; a name stands without it.
        if (event.kind == AlarmKind::Pocsag && event.subAddress != ' ') {
            title += event.subAddress;
        }
    }
    if (event.kind == AlarmKind::Fms) {
        const std::string status = trimBlanks(event.statusText);
        if (!status.empty()) {
            title += ": " + status;
        } else if (event.status != ' ') {
            // Appended in two steps: a literal plus a char would move the pointer instead of
            // joining text.
            title += ": Status ";
            title += event.status;
        }
    }
    const std::string text = trimBlanks(event.text);
    return {fromCp1252(title), fromCp1252(text.empty() ? trimBlanks(event.line) : text)};
}

}  // namespace lw
