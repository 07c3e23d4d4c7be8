#pragma once
// What the face without a window writes: the output list's lines on standard output and the
// info line on standard error, as UTF-8 text with one line per LF. The program's text is
// Windows-1252 bytes from the server; a control character in it (a CR or LF inside an alarm
// text, an ESC that a terminal would obey) would cut a line in two or reach the terminal, so
// each one becomes a blank.
#include <string>
#include <string_view>

#include "core/clock.h"

namespace lw {

// The lines of one entry of the output list, each ended by LF. CR LF inside an entry ends a
// line there, as it does in AW.dat (the blank line before the start line).
std::string consoleLines(std::string_view entry);

// "dd.MM.yyyy hh:mm:ss text" and LF; the text without its surrounding blanks.
std::string statusLine(const Stamp& stamp, std::string_view info);

// The text as one line of UTF-8 without any control character, for STATUS= of the service
// manager.
std::string singleLine(std::string_view text);

}  // namespace lw
