#pragma once
// UTF-8 <-> Windows-1252 without Qt: the name files are written in UTF-8 by most editors,
// while the client's text is Windows-1252 bytes; the history keeps UTF-8.
#include <string>
#include <string_view>

namespace lw {

// True when the bytes are well-formed UTF-8 as a whole: no stray continuation bytes, no
// truncated, overlong or surrogate sequences, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The Windows-1252 bytes of a UTF-8 text. Characters without a Windows-1252 code (the C1
// controls among them) and malformed bytes become '?', one for each character or bad byte.
std::string cp1252FromUtf8(std::string_view utf8);

// The UTF-8 of Windows-1252 bytes. The five bytes without a character (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stay the C1 controls of the same number.
std::string utf8FromCp1252(std::string_view cp1252);

}  // namespace lw
