#pragma once
// Building blocks for server messages in the alarm tests.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/clock.h"

namespace lw::test {

inline const Stamp kStamp{"12.03.2011", "18:05:12"};

// A message of `length` characters of `filler` with each field written at its 1-based position.
inline std::string layout(std::size_t length,
                          std::initializer_list<std::pair<std::size_t, std::string_view>> fields,
                          char filler = '.') {
    std::string s(length, filler);
    for (const auto& [pos, text] : fields) {
        if (s.size() < pos - 1 + text.size()) {
            s.resize(pos - 1 + text.size(), filler);
        }
        s.replace(pos - 1, text.size(), text);
    }
    return s;
}

// Capital hexadecimal digit pairs of every character of `text`.
inline std::string hexOf(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out += kDigits[u / 16];
        out += kDigits[u % 16];
    }
    return out;
}

}  // namespace lw::test
