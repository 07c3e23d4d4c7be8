/*
 * Writes the problems to standard error as UTF-8 and sums them up in the info line; without
 * problems that line keeps its text.
 */
#include "core/problem_report.h"

#include <cstdio>

#include "core/cp1252.h"

namespace lw {

void reportProblems(const std::vector<std::string>& problems, TextControl& infoLine) {
    if (problems.empty()) {
        return;
    }
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "leitwerk: %s\n", fromCp1252(problem).toUtf8().constData());
    }
    std::string info = problems.front();
    // Three problems give the first one's text followed by " (und 2 weitere)".
    if (problems.size() > 1) {
        info += " (und " + std::to_string(problems.size() - 1) + " weitere)";
    }
    infoLine.setText(info);
}

}  // namespace lw
