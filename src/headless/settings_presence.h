#pragma once
// Without a window nobody can answer the first-run question: the settings must be there.
#include <string>

namespace lw {

// "" when telnet.ini in settingsDir is a regular file; else the German line that says what to
// do, for standard error.
std::string settingsAbsence(const std::string& settingsDir);

}  // namespace lw
