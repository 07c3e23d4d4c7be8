#pragma once
// Decoding of texts the server sends as pairs of hexadecimal digits.
#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

// Decodes `text` pair by pair into one 8-bit character per pair and returns the result.
// Lower-case a-f are accepted, a blank inside a pair is skipped, any other non-digit counts
// as 0 in its place, and a single last character forms a pair of its own. `text` is
// overwritten with the decoded result; callers that still need the digits pass a copy.
std::string DecodeHexText(std::string& text);

// Value of the digit pair that starts at the 0-based `index` of `text`: capital digits only,
// any other character counts as 0 in its place, a blank is skipped (the one digit left then
// counts alone), and a pair cut short by the end of the text is its one character.
unsigned hexPairValue(std::string_view text, std::size_t index);

}  // namespace lw
