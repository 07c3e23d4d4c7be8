#pragma once
// Building blocks for the name file tests.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/cp1252_from_utf8.h"
#include "names/alias_file.h"

namespace lw::test {

// The Windows-1252 bytes the client holds for a UTF-8 literal of the test.
inline std::string w(std::string_view utf8) {
    return cp1252FromUtf8(utf8);
}

inline std::string_view headerLine(AliasKind kind) {
    switch (kind) {
        case AliasKind::Zvei:
            return "zvei,description\n";
        case AliasKind::Fms:
            return "fms,description\n";
        case AliasKind::Pocsag:
            return "ric,description\n";
    }
    return {};
}

// An alias file of `kind` with its header and the given rows, read without problems.
inline AliasTable aliasTable(AliasKind kind, std::string_view rows) {
    return readAliasFile(std::string(headerLine(kind)) + std::string(rows), kind,
                         aliasFileName(kind))
        .table;
}

// `head`, comment lines and `tail`, exactly `size` bytes long; a row as `tail` shows that the
// file was read to its end. Comment lines of up to 1000 bytes, as a user would write them.
inline std::string paddedToSize(std::string head, std::string_view tail, std::size_t size) {
    while (head.size() + tail.size() < size) {
        const std::size_t line = std::min<std::size_t>(size - head.size() - tail.size(), 1000);
        if (line == 1) {
            head += '\n';
        } else {
            head += '#';
            head.append(line - 2, 'x');
            head += '\n';
        }
    }
    return head + std::string(tail);
}

}  // namespace lw::test
