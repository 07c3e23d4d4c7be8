#include "alarms/hex_text.h"

#include <cstddef>

namespace lw {

namespace {

unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return 0;
}

}  // namespace

unsigned hexPairValue(std::string_view text, std::size_t index) {
    const char high = index < text.size() ? text[index] : ' ';
    const char low = index + 1 < text.size() ? text[index + 1] : ' ';
    if (high != ' ' && low != ' ') {
        return digitValue(high) * 16 + digitValue(low);
    }
    if (high != ' ') {
        return digitValue(high);
    }
    if (low != ' ') {
        return digitValue(low);
    }
    return 0;
}

std::string DecodeHexText(std::string& text) {
    // Folded in place first: the variable passed holds the upper-cased digits while we work,
    // which is what callers sharing it have always seen.
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }

    std::string result;
    result.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        result.push_back(static_cast<char>(static_cast<unsigned char>(hexPairValue(text, i))));
    }
    text = result;
    return result;
}

}  // namespace lw
