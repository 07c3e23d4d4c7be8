#pragma once
// What is wrong in leitwerk.ini, said once at the start: in the list and AW.dat, on standard
// error and in the info line.
#include <functional>
#include <string>
#include <vector>

#include "core/control_kinds.h"

namespace lw {

// problems: UTF-8 lines. log writes one into the list and AW.dat. Without a window each text
// of the info line is a line on standard error, so every problem goes there; with one the info
// line shows the first and how many follow, standard error gets them all.
void reportSettingsProblems(const std::vector<std::string>& problems, bool window,
                            TextControl& infoLine,
                            const std::function<void(const std::string&)>& log);

}  // namespace lw
