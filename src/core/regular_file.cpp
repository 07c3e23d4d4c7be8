/*
 * Sorts a path into one of four kinds from its file status alone, and words the refusal for the
 * kind that is not read.
 */
#include "core/regular_file.h"

#include <system_error>

namespace lw {

FileKind fileKindAt(const std::filesystem::path& path) {
    std::error_code error;
    // The overload with an error code reports a failed query through `error` and the type instead
    // of throwing.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // The type is looked at before `error`, because a missing file may set the error code too and
    // must still count as Missing.
    switch (status.type()) {
        case std::filesystem::file_type::not_found:
            return FileKind::Missing;
        case std::filesystem::file_type::regular:
            return FileKind::Regular;
        case std::filesystem::file_type::none:
        case std::filesystem::file_type::unknown:
            return FileKind::Inaccessible;
        default:
            return error ? FileKind::Inaccessible : FileKind::NotRegular;
    }
}

std::string notRegularFileText(std::string_view fileName) {
    return std::string(fileName) + " ist keine normale Datei und wird nicht verwendet";
}

}  // namespace lw
