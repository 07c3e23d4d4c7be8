#pragma once
// The log writer of the program: appends lines to AW.dat. It lives in its own library on Qt
// Core (QFile works alike on every system), so that lw_core stays free of Qt.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

class LogWriteError : public std::runtime_error {
  public:
    // linesWritten: how many of the lines got in whole before the failure.
    explicit LogWriteError(const std::string& what, std::size_t linesWritten = 0)
        : std::runtime_error(what), m_linesWritten(linesWritten) {}
    std::size_t linesWritten() const { return m_linesWritten; }

  private:
    std::size_t m_linesWritten;
};

// Appends each line + CR LF to the file at path, all in one write, opening and closing it
// around the write. Throws LogWriteError when it cannot, with a message that names the path
// and the cause; the lines that got in whole stay, and no part of a line is left.
void appendLinesToFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace lw
