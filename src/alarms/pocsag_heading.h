#pragma once
// The two heading lines of a POCSAG pager message.
#include <string>
#include <string_view>

#include "core/clock.h"

namespace lw {

struct PocsagHeading {
    std::string heading;      // "     Pocsag (<type>)"
    std::string addressLine;  // channel, address, function letter and time of reception
};

// `line` is one message beginning with "320:", with its line end ("\r\n" or "\n") or
// without. The type of pager follows from the length of the message as counted with CR LF:
// its characters without the line end, plus two. Control characters in the fields show as
// blanks.
PocsagHeading pocsagHeading(std::string_view line, const Stamp& stamp);

// The text part of the message: characters 28 to the end, without the line end.
std::string pocsagTextPart(std::string_view line);

}  // namespace lw
