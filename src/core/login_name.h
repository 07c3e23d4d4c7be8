#pragma once
// Who sits at this machine, for the lines that say who acknowledged an alarm.
#include <string>

namespace lw {

// The login name of the user who runs the program (UTF-8), from the environment the system's
// login sets (USER, LOGNAME; USERNAME on Windows); "unbekannt" when none says it.
std::string loginName();

}  // namespace lw
