/*
 * Checks the text of a key against the length and characters of its kind and compares the result
 * with received keys. parse() counts the fixed characters on its way through the text, and
 * specificity() ranks keys by these counts alone.
 */
#include "names/alias_key.h"

#include "names/csv_line.h"

namespace lw {

namespace {

struct KeyForm {
    std::size_t shortest;
    std::size_t longest;
    bool (*fits)(char c, std::size_t position);  // a character other than a wildcard
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool zveiFits(char c, std::size_t) {
    return isDigit(c);
}

bool fmsFits(char c, std::size_t) {
    return isDigit(c) || (c >= 'A' && c <= 'F');
}

// The eighth position takes only a letter: "1234567A" fits, "12345678" does not.
bool pocsagFits(char c, std::size_t position) {
    return position < 7 ? isDigit(c) : c >= 'A' && c <= 'D';
}

KeyForm formOf(AliasKind kind) {
    switch (kind) {
        case AliasKind::Zvei:
            return {5, 5, zveiFits};
        case AliasKind::Fms:
            return {8, 8, fmsFits};
        case AliasKind::Pocsag:
            return {7, 8, pocsagFits};
    }
    return {0, 0, zveiFits};
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<AliasKey> AliasKey::parse(std::string_view text, AliasKind kind) {
    const KeyForm form = formOf(kind);
    text = withoutBlanks(text);
    AliasKey key;
    key.m_open = text.ends_with('*');
    const std::string_view body = key.m_open ? text.substr(0, text.size() - 1) : text;
    // For POCSAG "1234567*" passes with 7 characters before the star, "1234567A*" fails with 8. A
    // lone "*" passes for any kind.
    const bool lengthFits = key.m_open
                                ? body.size() < form.longest
                                : body.size() >= form.shortest && body.size() <= form.longest;
    if (!lengthFits) {
        return std::nullopt;
    }
    bool wildcardSeen = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = upper(body[i]);
        if (c == '?') {
            wildcardSeen = true;
        } else if (form.fits(c, i)) {
            // "12?45" ends with m_fixed 4 and m_prefix 2.
            ++key.m_fixed;
            if (!wildcardSeen) {
                ++key.m_prefix;
            }
        } else {
            return std::nullopt;
        }
        key.m_text.push_back(c);
    }
    // The star joins the text but not m_fixed, so hasWildcards() holds for it as well.
    if (key.m_open) {
        key.m_text.push_back('*');
    }
    return key;
}

bool AliasKey::matches(std::string_view key) const {
    const std::size_t body = m_open ? m_text.size() - 1 : m_text.size();
    // The length check comes first because it keeps key[i] below within bounds.
    if (m_open ? key.size() < body : key.size() != body) {
        return false;
    }
    for (std::size_t i = 0; i < body; ++i) {
        if (m_text[i] != '?' && m_text[i] != key[i]) {
            return false;
        }
    }
    return true;
}

// "12?45" gives 4 * 256 + 16 + 2 = 1042 and beats "1234*" with 4 * 256 + 4 = 1028.
unsigned AliasKey::specificity() const {
    // Fixed count first, then no '*', then the fixed start; each fits in four bits, as no
    // key is longer than eight characters.
    return (unsigned{m_fixed} << 8) | (m_open ? 0u : 1u << 4) | unsigned{m_prefix};
}

}  // namespace lw
