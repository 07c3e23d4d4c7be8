#pragma once
// The server address and port as the user types them. Strict, so that a typing error is
// refused instead of silently becoming some other address or port.
#include <cstdint>
#include <optional>
#include <string_view>

namespace lw {

// Four decimal numbers 0..255 separated by dots, blanks allowed only at both ends. The result
// is in network byte order. "255.255.255.255" is parsed like any other address.
std::optional<std::uint32_t> parseIpv4Address(std::string_view text);

// A whole decimal number 1..65535, blanks allowed only at both ends.
std::optional<std::uint16_t> parsePortText(std::string_view text);

}  // namespace lw
