#pragma once
// Problems with the user's files (name files, alarme.csv): every one on standard error, the
// first in the info line with the count of the rest.
#include <string>
#include <vector>

#include "core/control_kinds.h"

namespace lw {

// `problems` in Windows-1252, as the info line takes them.
void reportProblems(const std::vector<std::string>& problems, TextControl& infoLine);

}  // namespace lw
