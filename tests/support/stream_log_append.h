#pragma once
// A log writer for tests of what lies above the log (dispatch, expected output), with the
// standard library only, so that those tests need no Qt. It fails the way the program's writer
// fails, with LogWriteError; the program's writer itself is tested in tests/core.
#include <fstream>
#include <string>
#include <string_view>

#include "core/log_file.h"

namespace lw::test {

inline void appendLineWithStream(const std::string& path, std::string_view line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line << "\r\n";
    out.close();
    if (!out) {
        throw LogWriteError("Kann nicht schreiben: " + path);
    }
}

}  // namespace lw::test
