#include "names/name_files.h"

#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "names/cp1252_from_utf8.h"
#include "names/table_file.h"

namespace lw {

namespace {

enum class Found { Missing, Read, Unreadable };

struct FileBytes {
    Found found = Found::Missing;
    std::string bytes;
};

// At most one byte beyond the limit is read, so that an oversize file is told apart from
// one exactly at the limit without reading all of it.
FileBytes readBounded(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return {};
    }
    FileBytes out;
    out.found = Found::Unreadable;
    if (error || std::filesystem::is_directory(status)) {
        return out;
    }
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

std::string unreadable(std::string_view fileName) {
    return std::string(fileName) + cp1252FromUtf8(": Datei kann nicht gelesen werden");
}

}  // namespace

AliasFile loadAliasFile(const std::filesystem::path& folder, AliasKind kind) {
    const std::string_view name = aliasFileName(kind);
    const FileBytes file = readBounded(folder / name);
    if (file.found == Found::Unreadable) {
        return {{}, {unreadable(name)}};
    }
    return readAliasFile(file.bytes, kind, name);
}

FmsStatusFile loadFmsStatusFile(const std::filesystem::path& folder) {
    const FileBytes file = readBounded(folder / kFmsStatusFileName);
    if (file.found == Found::Unreadable) {
        return {{}, {unreadable(kFmsStatusFileName)}};
    }
    return readFmsStatusFile(file.bytes, kFmsStatusFileName);
}

}  // namespace lw
