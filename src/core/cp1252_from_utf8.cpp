/*
 * Checks UTF-8 and converts it to and from Windows-1252 without Qt. decodeAt reads one character
 * and reports its length; isValidUtf8 and cp1252FromUtf8 both step through the text with it, so
 * they agree on what is malformed. The way back needs no decoding, as each byte is one character.
 * Both directions share the kSpecials table.
 */
#include "core/cp1252_from_utf8.h"

#include <array>

namespace lw {

namespace {

struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;  // 0: no well-formed character starts here
};

// The character starting at bytes[at], read strictly: the shortest form only, no surrogates,
// nothing beyond U+10FFFF.
Decoded decodeAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, so they are refused along with stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        least = 0x10000;
    } else {
        return {};
    }
    // Subtracting is safe from wrapping because at lies inside bytes, and it keeps the loop below
    // from reading past the end.
    if (bytes.size() - at < length) {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0u) != 0x80u) {
            return {};
        }
        code = (code << 6) | (next & 0x3Fu);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the least value
    // 0x800, and ED A0 80 decodes to the surrogate 0xD800.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {code, length};
}

struct Special {
    char32_t code;
    unsigned char byte;
};

// The characters Windows-1252 puts at 0x80-0x9F, where Latin-1 has control codes.
constexpr std::array<Special, 27> kSpecials{{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

char cp1252Byte(char32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        return static_cast<char>(code);
    }
    for (const Special& s : kSpecials) {
        if (s.code == code) {
            return static_cast<char>(s.byte);
        }
    }
    return '?';
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded d = decodeAt(bytes, i);
        if (d.length == 0) {
            return false;
        }
        i += d.length;
    }
    return true;
}

std::string cp1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Decoded d = decodeAt(utf8, i);
        if (d.length == 0) {
            out.push_back('?');
            // Moves on by one byte, not by the length the lead byte promised, so a good character
            // right after a broken one is kept. A cut-off E2 82 gives two '?'.
            ++i;
            continue;
        }
        out.push_back(cp1252Byte(d.code));
        i += d.length;
    }
    return out;
}

namespace {

// Three bytes are enough here, since unicodeOf returns nothing above 0xFFFF. 0x20AC becomes E2 82
// AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t unicodeOf(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        for (const Special& s : kSpecials) {
            if (s.byte == byte) {
                return s.code;
            }
        }
    }
    // Reached also by the bytes in 0x80 to 0x9F that the table leaves out; they keep their number.
    return byte;
}

}  // namespace

std::string utf8FromCp1252(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8);
    for (char ch : cp1252) {
        appendUtf8(out, unicodeOf(static_cast<unsigned char>(ch)));
    }
    return out;
}

}  // namespace lw
