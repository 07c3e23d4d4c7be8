#pragma once
// The login fields travel as the hexadecimal codes of their characters.
#include <string>
#include <string_view>

namespace lw {

// The field text without blanks at its ends, each character as its code in capital
// hexadecimal without leading zeros ("abc" -> "616263", code 9 -> "9").
std::string encodeLoginField(std::string_view fieldText);

}  // namespace lw
