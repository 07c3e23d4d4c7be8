#pragma once
// Output lines of an FMS vehicle status telegram.
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace lw {

// What a remote-control telegram asks of the main window.
enum class WindowAction { None, Minimize, ShowNormal };

struct FmsLines {
    std::string statusLine;
    WindowAction action = WindowAction::None;
    std::vector<std::string> textLines;  // each already begins with its five blanks
};

// `message` is one FMS message beginning with "310:", with or without its line end. Control
// characters in the fields and in the decoded text count as blanks.
// `remoteControlId` is the eight-character identifier (BOS, country, place, vehicle) whose
// status 0 minimizes and status 1 shows the window; an empty id matches no telegram.
// The telegram's text, decoded, control characters as blanks; empty when it has none.
std::string fmsText(std::string_view message);

FmsLines fmsStatusLines(std::string_view message, std::string_view remoteControlId,
                        const Stamp& stamp);

}  // namespace lw
