#pragma once
// How the bytes of a user's name file are read, and how one of its fields becomes text for
// the client.
#include <cstddef>
#include <string>
#include <string_view>

namespace lw {

enum class FileEncoding { Utf8, Cp1252 };

struct FileText {
    std::string_view bytes;  // without a leading UTF-8 byte order mark
    FileEncoding encoding = FileEncoding::Utf8;
};

// UTF-8 when the bytes (behind a byte order mark) are valid UTF-8 as a whole, else
// Windows-1252: a file saved by an old Windows editor is rarely valid UTF-8 by chance, and
// deciding per file keeps one stray byte from changing how the rest reads.
FileText classifyFileText(std::string_view bytes);

// A field as the client shows it: Windows-1252 bytes; control characters become blanks and
// bytes without a character in Windows-1252 become '?'; blanks trimmed at both ends; at most
// maxLength characters.
std::string cellText(std::string_view field, FileEncoding encoding, std::size_t maxLength);

// A field as a message quotes it: like cellText, cut to maxLength with an ellipsis.
std::string quotedField(std::string_view field, FileEncoding encoding, std::size_t maxLength);

}  // namespace lw
