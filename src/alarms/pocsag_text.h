#pragma once
// Lines of the text of a POCSAG pager message.
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace lw {

// `text` is the text part of one message (from character 28 on), hexadecimal digit pairs
// with or without the line end. Returns first one report line for every character of code
// 127, then the text lines (five blanks and at most 44 characters each). Characters below 32
// are left out.
// The text those lines show, in one piece: decoded, cut at the end tag, without the
// characters of code 127 and below 32.
std::string pocsagMessageText(std::string_view text);

std::vector<std::string> pocsagTextLines(std::string_view text, const Stamp& stamp);

}  // namespace lw
