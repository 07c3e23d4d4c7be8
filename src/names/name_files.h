#pragma once
// The name files read from the folder the user keeps them in.
#include <filesystem>

#include "names/alias_file.h"
#include "names/fms_status_file.h"

namespace lw {

// The alias file of `kind` (aliasFileName) in `folder`. A missing file gives an empty table
// and no message: every file is optional. A file that cannot be read, or is larger than
// kMaxNameFileBytes, gives an empty table and a message; more than that is never read. A
// FIFO, device, socket or folder in its place is never opened (notRegularFileText).
AliasFile loadAliasFile(const std::filesystem::path& folder, AliasKind kind);

// fms_status.csv in `folder`, likewise: the built-in texts when it is missing.
FmsStatusFile loadFmsStatusFile(const std::filesystem::path& folder);

}  // namespace lw
