#pragma once
// The block of "111:" information lines that may follow the server's positive answer.
#include <optional>
#include <string>
#include <vector>

#include "alarms/line_framer.h"

namespace lw {

struct InformationBlock {
    // For the output list: without their line end, control characters turned into blanks.
    std::vector<std::string> entries;
    // Set by a "111:4:" line: its four characters exactly as received.
    std::optional<std::string> messageLine;
    bool ran = false;  // at least one line was taken
};

// Called right after a "100" line has been taken from `framer`. Takes the complete lines that
// follow as long as each begins with "111:" or is blank; the first ten of them make entries,
// later ones are dropped. The first line of any other kind, and an incomplete tail, stay in
// `framer`.
InformationBlock takeInformationLines(LineFramer& framer);

}  // namespace lw
