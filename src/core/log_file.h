#pragma once
// The log writer of the program: appends one line to AW.dat. It lives in its own library on Qt
// Core (QFile works alike on every system), so that lw_core stays free of Qt.
#include <stdexcept>
#include <string>
#include <string_view>

namespace lw {

class LogWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends line + CR LF to the file at path in one write, opening and closing it around the
// write. Throws LogWriteError when it cannot, with a message that names the path and the
// cause; a line is then either wholly in the file or not at all.
void appendLineToFile(const std::string& path, std::string_view line);

}  // namespace lw
