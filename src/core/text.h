#pragma once
// 8-bit text helpers. Internal text is a byte string in Windows-1252, as on the wire and in
// the files. Positions are 1-based like the message layouts, and no helper ever reads past
// the end of its input: a position beyond the end gives an empty text.
#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

inline constexpr std::string_view kCrLf = "\r\n";

// Characters from..from+count-1 (1-based) as far as they exist.
std::string mid(std::string_view s, std::size_t from, std::size_t count = std::string_view::npos);

// Like mid, without a copy: a view into s.
inline std::string_view midView(std::string_view s, std::size_t from,
                                std::size_t count = std::string_view::npos) {
    return from == 0 || from > s.size() ? std::string_view() : s.substr(from - 1, count);
}

// The character at a 1-based position, or the empty text beyond the end.
std::string charAt(std::string_view s, std::size_t pos);

// True when characters 1..prefix.size() equal prefix.
bool startsWith(std::string_view s, std::string_view prefix);

// Digit value of the character at a 1-based position; 0 for anything else or beyond the end.
int numericValueAt(std::string_view s, std::size_t pos);

// Blanks (' ') removed at both ends; other white space stays.
std::string trimBlanks(std::string_view s);

// Hexadecimal text of a number: capital letters, no leading zeros ("0" for zero).
std::string hexText(unsigned value);

// s without its last n characters (empty when shorter).
std::string dropLast(std::string_view s, std::size_t n);

// A line without its line end: one trailing "\r\n" or "\n" dropped, anything else kept.
std::string_view withoutLineEnd(std::string_view line);

// s with every character below 32 (CR, LF, NUL, TAB, ...) turned into a blank, so that a
// received text can neither break nor end a line of the list or of AW.dat.
std::string blankControls(std::string s);

// The Windows-1252 bytes of a UTF-8 text; for the program's own German literals ("möglich"),
// since sources are UTF-8 but the program's text is Windows-1252. Characters outside
// Latin-1 and the euro sign become '?'.
std::string w1252(std::string_view utf8);

}  // namespace lw
