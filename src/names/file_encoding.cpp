/*
 * Decides once for all the bytes how they are encoded, then turns single fields into Windows-1252
 * text for display. The view from classifyFileText() points into the caller's bytes, which must
 * outlive it.
 */
#include "names/file_encoding.h"

#include "core/cp1252_from_utf8.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The five byte values Windows-1252 leaves without a character.
bool isUndefinedInCp1252(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

}  // namespace

FileText classifyFileText(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return {bytes, isValidUtf8(bytes) ? FileEncoding::Utf8 : FileEncoding::Cp1252};
}

std::string cellText(std::string_view field, FileEncoding encoding, std::size_t maxLength) {
    std::string text = encoding == FileEncoding::Utf8 ? cp1252FromUtf8(field) : std::string(field);
    // Runs after the conversion, when one byte is one character, so maxLength counts characters.
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
        } else if (isUndefinedInCp1252(byte)) {
            c = '?';
        }
    }
    text = trimBlanks(text);
    if (text.size() > maxLength) {
        // Trimmed again because the cut can leave a blank at the end: "ab cd" cut to 3 becomes
        // "ab".
        text = trimBlanks(std::string_view(text).substr(0, maxLength));
    }
    return text;
}

std::string quotedField(std::string_view field, FileEncoding encoding, std::size_t maxLength) {
    // The one character extra shows whether something was cut off; the ellipsis then comes on top
    // of maxLength.
    std::string shown = cellText(field, encoding, maxLength + 1);
    if (shown.size() > maxLength) {
        shown.resize(maxLength);
        shown += '\x85';  // Windows-1252 ellipsis
    }
    return shown;
}

}  // namespace lw
