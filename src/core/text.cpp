/*
 * Cuts, tests and converts byte strings without keeping any state. Positions are checked before 1
 * is subtracted, so bad ones give an empty text or 0 rather than an exception.
 */
#include "core/text.h"

namespace lw {

std::string mid(std::string_view s, std::size_t from, std::size_t count) {
    // Position 0 would wrap round to a huge offset at from - 1, and substr throws for an offset
    // beyond the end.
    if (from == 0 || from > s.size()) {
        return {};
    }
    return std::string(s.substr(from - 1, count));
}

std::string charAt(std::string_view s, std::size_t pos) {
    return mid(s, pos, 1);
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

int numericValueAt(std::string_view s, std::size_t pos) {
    if (pos == 0 || pos > s.size()) {
        return 0;
    }
    const char c = s[pos - 1];
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

std::string trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

std::string hexText(unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The loop runs at least once, which gives "0" for zero; 26 gives "A" first and then "1" in
    // front of it, "1A".
    do {
        out.insert(out.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

std::string dropLast(std::string_view s, std::size_t n) {
    return s.size() <= n ? std::string() : std::string(s.substr(0, s.size() - n));
}

std::string_view withoutLineEnd(std::string_view line) {
    if (line.ends_with('\n')) {
        // Only a CR directly before the final LF goes with it; a CR at the end without LF stays.
        line.remove_suffix(line.ends_with(kCrLf) ? kCrLf.size() : 1);
    }
    return line;
}

std::string blankControls(std::string s) {
    for (char& c : s) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast umlauts would be
        // blanked as well.
        if (static_cast<unsigned char>(c) < 32) {
            c = ' ';
        }
    }
    return s;
}

std::string w1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The lead byte alone gives the length, so the input is expected to be valid UTF-8;
        // continuation bytes are not checked.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        unsigned code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
        // The second condition ends the loop at a sequence cut off by the end of the text. For "ö"
        // (C3 B6) the lead leaves 3, and 3 << 6 | 0x36 gives 0xF6.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        // Codes 0xA0 to 0xFF have the same value in Windows-1252. 0x80 to 0x9F do not, so they
        // become '?', while the euro sign has its own byte 0x80.
        out.push_back(code == 0x20AC                 ? '\x80'
                      : code >= 0xA0 && code <= 0xFF ? static_cast<char>(code)
                                                     : '?');
    }
    return out;
}

}  // namespace lw
