#include "connection/address_text.h"

#include <array>
#include <cstring>
#include <string>

#include "core/text.h"

namespace lw {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits only, at most maxDigits of them, value not above maxValue. Leading zeros are read
// as decimal: nobody types an octal address into this field.
std::optional<unsigned> parseDecimal(std::string_view digits, std::size_t maxDigits,
                                     unsigned maxValue) {
    if (digits.empty() || digits.size() > maxDigits) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > maxValue) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::uint32_t> parseIpv4Address(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    std::string_view rest = trimmed;
    // Network byte order: the first number in the lowest-addressed byte, on any machine.
    std::array<unsigned char, 4> bytes{};
    for (std::size_t part = 0; part < bytes.size(); ++part) {
        const auto dot = rest.find('.');
        const bool last = part + 1 == bytes.size();
        if (last != (dot == std::string_view::npos)) {
            return std::nullopt;  // too few or too many dots
        }
        const auto value = parseDecimal(rest.substr(0, dot), 3, 255);
        if (!value) {
            return std::nullopt;
        }
        bytes[part] = static_cast<unsigned char>(*value);
        rest = last ? std::string_view() : rest.substr(dot + 1);
    }
    std::uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes.data(), bytes.size());
    return networkOrder;
}

std::optional<std::uint16_t> parsePortText(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    // Leading zeros are harmless; a long run of them must not overflow the value.
    std::string_view digits = trimmed;
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    const auto value = parseDecimal(digits, 5, 65535);
    if (!value || *value == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

}  // namespace lw
