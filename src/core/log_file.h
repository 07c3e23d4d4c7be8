#pragma once
// The log writer of the program: appends lines to AW.dat. It lives in its own library on Qt
// Core (QFile works alike on every system), so that lw_core stays free of Qt.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class LogWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends each line + CR LF to the file at path, all in one write, opening and closing it
// around the write. Throws LogWriteError when it cannot, with a message that names the path
// and the cause; the lines that got in whole stay, and no part of a line is left.
void appendLinesToFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace lw
