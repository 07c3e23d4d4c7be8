/*
 * Loads the three alias files and the status file one after another into one NameTables; a file
 * with problems does not stop the ones after it.
 */
#include "names/name_tables.h"

#include "names/name_files.h"

namespace lw {

NameTables loadNameTables(const std::filesystem::path& folder) {
    NameTables tables;
    // Messages are appended, so they stand in the order of the calls below.
    const auto take = [&tables](AliasFile file, AliasTable& into) {
        into = std::move(file.table);
        tables.problems.insert(tables.problems.end(), file.problems.begin(), file.problems.end());
    };
    take(loadAliasFile(folder, AliasKind::Zvei), tables.zvei);
    take(loadAliasFile(folder, AliasKind::Fms), tables.fms);
    take(loadAliasFile(folder, AliasKind::Pocsag), tables.pocsag);
    FmsStatusFile status = loadFmsStatusFile(folder);
    tables.statusTexts = std::move(status.texts);
    tables.problems.insert(tables.problems.end(), status.problems.begin(), status.problems.end());
    return tables;
}

}  // namespace lw
