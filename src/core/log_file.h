#pragma once
// The log writer of the program: appends lines to AW.dat. It lives in its own library on Qt
// Core (QFile works alike on every system), so that lw_core stays free of Qt.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/result.h"

namespace lw {

// Why lines did not reach the log, and how many of them got in whole before that.
struct LogWriteFailure {
    std::string message;
    std::size_t linesWritten = 0;
};

using LogAppendResult = Result<void, LogWriteFailure>;

// A log failure on its way from a handler to the event loop's guard, which reports it: the
// handlers that show lines cannot go on usefully after it, and HeldFailure defers it to the
// end of a path that must finish first.
class LogWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends each line + CR LF to the file at path, all in one write, opening and closing it
// around the write. When it cannot, the failure names the file, the cause in German and the
// path ("AW.dat kann nicht geschrieben werden: Keine Berechtigung (/pfad/AW.dat)") and counts
// the lines that got in whole: those stay, and no part of a line is left.
LogAppendResult appendLinesToFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace lw
