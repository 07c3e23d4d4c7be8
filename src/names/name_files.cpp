#include "names/name_files.h"

#include <fstream>
#include <string>
#include <utility>

#include "core/cp1252_from_utf8.h"
#include "core/regular_file.h"
#include "core/result.h"
#include "names/table_file.h"

namespace lw {

namespace {

enum class Found { Missing, Read, Unreadable, NotRegular };

struct FileBytes {
    Found found = Found::Missing;
    std::string bytes;
};

// At most one byte beyond the limit is read, so that an oversize file is told apart from
// one exactly at the limit without reading all of it.
FileBytes readBounded(const std::filesystem::path& path) {
    switch (fileKindAt(path)) {
        case FileKind::Missing:
            return {};
        case FileKind::NotRegular:
            return {Found::NotRegular, {}};
        case FileKind::Inaccessible:
            return {Found::Unreadable, {}};
        case FileKind::Regular:
            break;
    }
    FileBytes out;
    out.found = Found::Unreadable;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return out;
    }
    out.bytes.resize(kMaxNameFileBytes + 1);
    in.read(out.bytes.data(), static_cast<std::streamsize>(out.bytes.size()));
    if (in.bad()) {
        out.bytes.clear();
        return out;
    }
    out.bytes.resize(static_cast<std::size_t>(in.gcount()));
    out.found = Found::Read;
    return out;
}

// Fails, with the message, for a file that is there but gives no bytes.
Result<> usable(const FileBytes& file, std::string_view fileName) {
    switch (file.found) {
        case Found::Unreadable:
            return fail(std::string(fileName) +
                        cp1252FromUtf8(": Datei kann nicht gelesen werden"));
        case Found::NotRegular:
            return fail(notRegularFileText(fileName));
        case Found::Missing:
        case Found::Read:
            break;
    }
    return {};
}

}  // namespace

AliasFile loadAliasFile(const std::filesystem::path& folder, AliasKind kind) {
    const std::string_view name = aliasFileName(kind);
    const FileBytes file = readBounded(folder / name);
    if (const Result<> read = usable(file, name); !read) {
        return {{}, {read.error()}};
    }
    return readAliasFile(file.bytes, kind, name);
}

FmsStatusFile loadFmsStatusFile(const std::filesystem::path& folder) {
    const FileBytes file = readBounded(folder / kFmsStatusFileName);
    if (const Result<> read = usable(file, kFmsStatusFileName); !read) {
        return {{}, {read.error()}};
    }
    return readFmsStatusFile(file.bytes, kFmsStatusFileName);
}

}  // namespace lw
