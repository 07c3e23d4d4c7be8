#pragma once
// Reading an alias file (zvei.csv, fms.csv, poc.csv): "key,description" rows under a header.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "names/alias_key.h"
#include "names/alias_table.h"

namespace lw {

// Descriptions longer than this are cut: the name has to fit beside the alarm in one line.
inline constexpr std::size_t kMaxDescriptionLength = 80;

struct AliasFile {
    AliasTable table;
    std::vector<std::string> problems;  // German, Windows-1252, one per message
};

// "zvei.csv", "fms.csv" or "poc.csv".
std::string_view aliasFileName(AliasKind kind);

// The rows of an alias file given as its bytes; `fileName` starts each message. Rows with a
// key not of the kind's form, a missing description or a key that came before are left out
// with a message naming their line; the other rows are used.
AliasFile readAliasFile(std::string_view bytes, AliasKind kind, std::string_view fileName);

}  // namespace lw
