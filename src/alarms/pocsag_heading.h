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

// `lineWithCrLf` is one message beginning with "320:", including its CR LF: the type of pager
// follows from its length.
PocsagHeading pocsagHeading(std::string_view lineWithCrLf, const Stamp& stamp);

// The text part of the message: characters 28 to the end, line end included.
std::string pocsagTextPart(std::string_view lineWithCrLf);

}  // namespace lw
