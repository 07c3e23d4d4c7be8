#pragma once
// The common form of the name and rule files: rows under a header line, fields separated by
// commas (semicolons in alarme.csv), comments beginning with '#', empty lines skipped, LF or
// CR LF, UTF-8 or Windows-1252.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "names/file_encoding.h"
#include "names/file_problems.h"

namespace lw {

// Bounds against a wrong file picked up by mistake (a log, a database export). A larger file
// is not read at all; it also bounds the number of rows, which users keep by the hundred
// thousand. 10 MB as Windows counts them, which is what the users see in the Explorer.
inline constexpr std::size_t kMaxNameFileBytes = 10 * 1024 * 1024;
// A longer row is left out with a message: no row needs that much (a description is cut to
// 80 characters), so it is a broken or a wrong file, and the rest of the file is still used.
inline constexpr std::size_t kMaxNameLineCharacters = 1000;

struct TableRow {
    std::size_t line = 0;             // 1-based, as an editor counts
    std::vector<std::string> fields;  // as many as the header has; quotes removed, not trimmed
    FileEncoding encoding = FileEncoding::Utf8;
};

// Reads a file whose first line that is neither empty nor a comment names the columns of
// `header` (lower case; the file's may be of any case, with blanks around them), and hands
// each row to `onRow` in the order of the file, so that all messages about a file come in
// the order of its lines. A file with another header, or above kMaxNameFileBytes, gives no
// rows; a row longer than kMaxNameLineCharacters or that cannot be cut into as many fields
// gives a message instead. Comment lines may be of any length. `separator` divides the
// fields of the header and of every row. The last `optional` columns of `header` may be left
// out of the file's header, from the end, so that a file written before they existed still
// reads; a row has as many fields as the file's header names, and the fields of the columns it
// left out come to `onRow` empty.
void readTable(std::string_view bytes, std::span<const std::string_view> header,
               FileProblems& problems, const std::function<void(const TableRow&)>& onRow,
               char separator = ',', std::size_t optional = 0);

}  // namespace lw
