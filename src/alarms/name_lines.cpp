/*
 * Builds the optional extra line behind an alarm by cutting the code out of fixed positions of the
 * message and looking it up in the user's tables. The three public functions test the switches
 * first and hand what they find to indented, which drops missing or empty texts.
 */
#include "alarms/name_lines.h"

#include "core/text.h"
#include "names/pocsag_name.h"

namespace lw {

namespace {

constexpr const char* kIndent = "     ";

std::optional<std::string> indented(std::optional<std::string> text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return kIndent + *text;
}

}  // namespace

std::optional<std::string> zveiNameLine(const NameDisplay& display, std::string_view message) {
    if (!display.tables || !display.names) {
        return std::nullopt;
    }
    // The five digits the ZVEI line shows as "12-345".
    return indented(display.tables->zvei.find(midView(withoutLineEnd(message), 18, 5)));
}

std::optional<std::string> fmsNameLine(const NameDisplay& display, std::string_view message) {
    if (!display.tables || (!display.names && !display.statusTexts)) {
        return std::nullopt;
    }
    message = withoutLineEnd(message);
    std::optional<std::string> name;
    if (display.names) {
        name = display.tables->fms.find(midView(message, 18, 8));
    }
    std::optional<std::string> status;
    const std::string_view statusChar = midView(message, 27, 1);
    // A message too short for position 27 yields no status character, so the lookup is skipped and
    // a name already found still shows.
    if (display.statusTexts && statusChar.size() == 1) {
        // The direction letter as the status line shows it.
        const char direction = midView(message, 31, 1) == "0" ? 'L' : 'F';
        status = display.tables->statusTexts.text(direction, statusChar.front());
    }
    if (name && status) {
        return indented(*name + ": " + *status);
    }
    // With neither found, the empty status is passed on and no line results.
    return indented(name ? name : status);
}

std::optional<std::string> pocsagNameLine(const NameDisplay& display, std::string_view message) {
    if (!display.tables || !display.names) {
        return std::nullopt;
    }
    message = withoutLineEnd(message);
    // Function digits 0-3 are the sub-addresses A-D the address line shows.
    const int function = numericValueAt(message, 26);
    // Function 2 gives 'C'; a value outside 0 to 3 gives a blank for the lookup.
    const char letter = function >= 0 && function <= 3 ? static_cast<char>('A' + function) : ' ';
    return indented(pocsagName(display.tables->pocsag, midView(message, 18, 7), letter));
}

}  // namespace lw
