#pragma once
// Everything the name files say, read together from one folder: what the alarm lines are
// given names and status texts from.
#include <filesystem>
#include <string>
#include <vector>

#include "names/alias_table.h"
#include "names/fms_status_texts.h"

namespace lw {

struct NameTables {
    AliasTable zvei;
    AliasTable fms;
    AliasTable pocsag;
    FmsStatusTexts statusTexts;
    // German, Windows-1252, each starting with its file's name (and line).
    std::vector<std::string> problems;
};

// zvei.csv, fms.csv, poc.csv and fms_status.csv from `folder`; each is optional.
NameTables loadNameTables(const std::filesystem::path& folder);

}  // namespace lw
