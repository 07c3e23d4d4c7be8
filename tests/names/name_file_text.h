#pragma once
// Building blocks for the name file tests.
#include <string>
#include <string_view>

#include "names/alias_file.h"
#include "names/cp1252_from_utf8.h"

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

}  // namespace lw::test
