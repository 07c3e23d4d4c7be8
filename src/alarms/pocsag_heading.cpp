#include "alarms/pocsag_heading.h"

#include "core/text.h"

namespace lw {

namespace {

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

PocsagHeading pocsagHeading(std::string_view lineWithCrLf, const Stamp& stamp) {
    PocsagHeading out;
    out.heading = "     Pocsag (";
    out.heading += typeWord(lineWithCrLf.size());
    out.heading += ')';
    // Function digits 0-3 read as the pager's letters A-D.
    const std::string function =
        hexText(static_cast<unsigned>(numericValueAt(lineWithCrLf, 26)) + 10).substr(0, 1);
    std::string& a = out.addressLine;
    a.reserve(64);
    a += "SK";
    a += static_cast<char>('0' + numericValueAt(lineWithCrLf, 16));
    a += ": Adr. ";
    a += midView(lineWithCrLf, 18, 7);
    a += '/';
    a += function;
    a.append(9, ' ');
    a += stamp.date;
    a += " - ";
    a += stamp.time;
    return out;
}

std::string pocsagTextPart(std::string_view lineWithCrLf) {
    return mid(lineWithCrLf, 28);
}

}  // namespace lw
