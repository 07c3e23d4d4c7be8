/*
 * Passes every problem on in the order given and, with a window, closes with one summary in the
 * info line.
 */
#include "settings/settings_problems.h"

#include <cstdio>

#include "core/text.h"

namespace lw {

void reportSettingsProblems(const std::vector<std::string>& problems, bool window,
                            TextControl& infoLine,
                            const std::function<void(const std::string&)>& log) {
    for (const std::string& problem : problems) {
        log(problem);
        if (!window) {
            infoLine.setText(w1252(problem));
        } else {
            std::fprintf(stderr, "leitwerk: %s\n", problem.c_str());
        }
    }
    if (window && !problems.empty()) {
        // Three problems give the first one followed by " (und 2 weitere)"; a single one stands
        // without the addition.
        std::string info = problems.front();
        if (problems.size() > 1) {
            info += " (und " + std::to_string(problems.size() - 1) + " weitere)";
        }
        infoLine.setText(w1252(info));
    }
}

}  // namespace lw
