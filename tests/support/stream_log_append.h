#pragma once
// A log writer for tests of what lies above the log (dispatch, expected output), with the
// standard library only, so that those tests need no Qt. It fails the way the program's writer
// fails, with a LogWriteFailure; the program's writer itself is tested in tests/core.
#include <fstream>
#include <string>
#include <vector>

#include "core/log_file.h"

namespace lw::test {

inline LogAppendResult appendLinesWithStream(const std::string& path,
                                             const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (const std::string& line : lines) {
        out << line << "\r\n";
    }
    out.close();
    if (!out) {
        return Failure{
            LogWriteFailure{"AW.dat kann nicht geschrieben werden: Schreibfehler (" + path + ")"}};
    }
    return {};
}

}  // namespace lw::test
