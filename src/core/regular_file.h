#pragma once
// Whether a file the user keeps may be read at all. Only a regular file is: opening a FIFO
// waits for a writer for ever, a device may never end, a socket cannot be read. The check
// looks at the file without opening it, so it never waits for such a thing.
#include <filesystem>
#include <string>
#include <string_view>

namespace lw {

enum class FileKind {
    Missing,       // nothing of that name
    Regular,       // a regular file, or a link to one
    NotRegular,    // a FIFO, device, socket or folder: never opened
    Inaccessible,  // the system cannot say (no permission on the folder, say)
};

// What stands at `path`, following symbolic links.
FileKind fileKindAt(const std::filesystem::path& path);

// "<fileName> ist keine normale Datei und wird nicht verwendet": how every reader refuses
// a FIFO, device, socket or folder in place of its file. ASCII only, so the same bytes serve
// Windows-1252 and UTF-8.
std::string notRegularFileText(std::string_view fileName);

}  // namespace lw
