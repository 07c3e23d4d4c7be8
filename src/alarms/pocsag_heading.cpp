#include "alarms/pocsag_heading.h"

#include <utility>

#include "core/text.h"

namespace lw {

namespace {

// Lengths of the message with its CR LF, as the pager types have always been told apart.
constexpr std::size_t kBeepLength = 29;  // no text
constexpr std::size_t kNumLength = 39;
constexpr std::size_t kAlphaAbove = 40;

std::string typeWord(std::size_t length) {
    if (length == kBeepLength) {
        return "Beep";
    }
    if (length == kNumLength) {
        return "Num";
    }
    if (length > kAlphaAbove) {
        return "Alpha";
    }
    return {};
}

}  // namespace

PocsagHeading pocsagHeading(std::string_view line, const Stamp& stamp) {
    // A short line would otherwise carry its line end into the address, and a line ended by
    // LF alone must not count as one character shorter.
    const std::string_view message = withoutLineEnd(line);
    PocsagHeading out;
    out.heading = "     Pocsag (";
    out.heading += typeWord(message.size() + kCrLf.size());
    out.heading += ')';
    // Function digits 0-3 read as the pager's letters A-D.
    const std::string function =
        hexText(static_cast<unsigned>(numericValueAt(message, 26)) + 10).substr(0, 1);
    std::string& a = out.addressLine;
    a.reserve(64);
    a += "SK";
    a += static_cast<char>('0' + numericValueAt(message, 16));
    a += ": Adr. ";
    a += midView(message, 18, 7);
    a += '/';
    a += function;
    a.append(9, ' ');
    a += stamp.date;
    a += " - ";
    a += stamp.time;
    a = blankControls(std::move(a));
    return out;
}

std::string pocsagTextPart(std::string_view line) {
    return mid(withoutLineEnd(line), 28);
}

}  // namespace lw
