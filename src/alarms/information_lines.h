#pragma once
// The block of "111:" information lines that may follow the server's positive answer.
#include <optional>
#include <string>
#include <vector>

#include "alarms/line_framer.h"

namespace lw {

struct InformationBlock {
    std::vector<std::string> entries;        // for the output list, without their CR LF
    std::optional<std::string> messageLine;  // set by a "111:4:" line
    bool ran = false;                        // at least one line was taken
};

// Called right after a "100" line has been taken from `framer`. Takes the complete lines that
// follow as long as each begins with "111:" or is blank; the first ten of them make entries,
// later ones are dropped. The first line of any other kind, and an incomplete tail, stay in
// `framer`.
InformationBlock takeInformationLines(LineFramer& framer);

}  // namespace lw
