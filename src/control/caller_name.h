#pragma once
// Who sends a command from the command line, for the acknowledgement and the probe alarm.
#include <string>

namespace lw {

// The calling user's login name; "unbekannt" when none is found.
std::string callerLoginName();

// The caller as a request names it: "anna (Kommandozeile)".
inline std::string commandLineCaller() {
    return callerLoginName() + " (Kommandozeile)";
}

}  // namespace lw
