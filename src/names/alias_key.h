#pragma once
// The key of a row of an alias file, checked against the form of its kind. A key may hold
// wildcards: '?' stands for exactly one character, a final '*' for the rest of the key (none
// or more characters).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

enum class AliasKind {
    Zvei,    // five digits
    Fms,     // the eight-character identifier, hexadecimal digits
    Pocsag,  // seven-digit address, optionally followed by the sub-address letter A-D
};

class AliasKey {
  public:
    // The key `text` stands for (blanks around it ignored, letters in capitals), or nothing
    // when it is not of the form of `kind`. A '*' must leave at least the last position of
    // the longest key of the kind to stand for: "1234*" is a ZVEI key, "12345*" is not.
    static std::optional<AliasKey> parse(std::string_view text, AliasKind kind);

    const std::string& text() const { return m_text; }
    bool hasWildcards() const { return m_fixed != m_text.size(); }
    bool open() const { return m_open; }  // ends in '*'
    std::size_t length() const { return m_text.size(); }

    // `key` as the server sends it, letters in capitals.
    bool matches(std::string_view key) const;

    // Which of two keys that match the same key is the more specific one: the one that fixes
    // more characters (a '*' leaves open every position it covers, so "1234*" beats
    // "?????"); at equal count the one without '*' ("12?45" beats "1234*", the length being
    // fixed too); then the one with the longer fixed start ("123?5" beats "1?345"). When
    // neither is, the earlier row wins.
    bool moreSpecificThan(const AliasKey& other) const {
        return specificity() > other.specificity();
    }
    // The order of moreSpecificThan as a number: the larger, the more specific; equal for
    // keys neither of which is more specific than the other.
    unsigned specificity() const;

  private:
    std::string m_text;
    std::uint8_t m_fixed = 0;   // characters other than '?' and '*'
    std::uint8_t m_prefix = 0;  // characters before the first wildcard
    bool m_open = false;
};

}  // namespace lw
