/*
 * Turns the bytes of one table file into rows, or into messages naming the line at fault.
 * readTable settles the encoding once for the whole file, then walks it line by line: the first
 * line with content must pass headerColumns, and the column count found there is what later rows
 * are held to. Good rows go to the callback at once, bad ones to FileProblems, so both follow the
 * file's order. Message texts are put together in UTF-8 and converted to Windows-1252 as they are
 * handed over.
 */
#include "names/table_file.h"

#include <algorithm>
#include <utility>

#include "core/cp1252_from_utf8.h"
#include "names/csv_line.h"

namespace lw {

namespace {

// ASCII letters only, whatever the locale: the bytes of an umlaut pass unchanged in either
// encoding.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the field is lowered, so `name` must be lower case already. Both ends are given to
// std::equal, so a mere prefix does not match.
bool sameName(std::string_view field, std::string_view name) {
    field = withoutBlanks(field);
    return std::equal(field.begin(), field.end(), name.begin(), name.end(),
                      [](char a, char b) { return lower(a) == b; });
}

// How many of `header`'s columns the line names, at least all but the `optional` last; 0 when
// it is not the header.
std::size_t headerColumns(std::string_view line, std::span<const std::string_view> header,
                          char separator, std::size_t optional) {
    const Result<std::vector<std::string>> fields = splitCsvLine(line, separator);
    // With five columns, two of them optional, 3 to 5 fields pass. The upper bound also keeps the
    // comparison below inside `header`.
    if (!fields.ok() || fields->size() > header.size() ||
        fields->size() + optional < header.size()) {
        return 0;
    }
    const bool same =
        std::equal(fields->begin(), fields->end(), header.begin(),
                   header.begin() + static_cast<std::ptrdiff_t>(fields->size()),
                   [](const std::string& f, std::string_view name) { return sameName(f, name); });
    return same ? fields->size() : 0;
}

// An empty `out` marks the first name, so that name must not be empty itself.
std::string joined(std::span<const std::string_view> header, char separator) {
    std::string out;
    for (const std::string_view name : header) {
        if (!out.empty()) {
            out += separator;
        }
        out += name;
    }
    return out;
}

// "»art;muster«", and the optional columns after it: "»a;b« (wahlweise mit »;c;d«)".
std::string headerText(std::span<const std::string_view> header, char separator,
                       std::size_t optional) {
    const std::size_t required = header.size() - optional;
    std::string out = "»" + joined(header.first(required), separator) + "«";
    if (optional > 0) {
        out += " (wahlweise weiter mit »" + std::string(1, separator) +
               joined(header.subspan(required), separator) + "«)";
    }
    return out;
}

// Characters, not bytes: a line of umlauts in UTF-8 has more bytes than characters.
std::size_t characterCount(std::string_view line, FileEncoding encoding) {
    if (encoding == FileEncoding::Cp1252) {
        return line.size();
    }
    // UTF-8 continuation bytes (10xxxxxx) are not counted: "ü" is two bytes, one character.
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

// A line of at most as many bytes is short enough whatever its encoding.
bool tooLong(std::string_view line, FileEncoding encoding) {
    // 600 umlauts in UTF-8 are 1200 bytes, so they are counted, and pass as 600 characters.
    return line.size() > kMaxNameLineCharacters &&
           characterCount(line, encoding) > kMaxNameLineCharacters;
}

std::string fieldCountProblem(std::size_t found, std::size_t wanted, char separator) {
    std::string text = std::to_string(found) + (found == 1 ? " Feld statt " : " Felder statt ") +
                       std::to_string(wanted);
    // Too many fields often means an unquoted separator within a text: "1,Wache, Nord" gives 3
    // instead of 2.
    if (found > wanted) {
        text += separator == ';' ? "; ein Text mit Semikolon gehört in Anführungszeichen"
                                 : "; ein Text mit Komma gehört in Anführungszeichen";
    }
    return cp1252FromUtf8(text);
}

}  // namespace

void readTable(std::string_view bytes, std::span<const std::string_view> header,
               FileProblems& problems, const std::function<void(const TableRow&)>& onRow,
               char separator, std::size_t optional) {
    // Keeps the subtraction in headerText from wrapping below zero.
    optional = std::min(optional, header.size());
    if (bytes.size() > kMaxNameFileBytes) {
        problems.file(0, cp1252FromUtf8("Datei ist größer als 10 MB und wird nicht verwendet"));
        return;
    }
    const FileText text = classifyFileText(bytes);
    // One row is reused for the whole file: onRow must copy or use what it needs before it
    // returns.
    TableRow row;
    row.encoding = text.encoding;
    std::string_view rest = text.bytes;
    std::size_t columns = 0;  // of the file's header; 0 until it is seen
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // A last line without a line end gives npos; npos + 1 would wrap to 0 and the loop would
        // never end.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Trimmed for this test only; the line is split with its blanks. Skipped lines still
        // advance `number`.
        const std::string_view content = withoutBlanks(line);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        const bool overLong = tooLong(line, text.encoding);
        if (columns == 0) {
            columns = overLong ? 0 : headerColumns(line, header, separator, optional);
            if (columns == 0) {
                problems.file(number, cp1252FromUtf8("Kopfzeile muss " +
                                                     headerText(header, separator, optional) +
                                                     " lauten; die Datei wird nicht verwendet"));
                return;
            }
            continue;
        }
        if (overLong) {
            problems.row(number, cp1252FromUtf8("Zeile länger als " +
                                                std::to_string(kMaxNameLineCharacters) +
                                                " Zeichen, übergangen"));
            continue;
        }
        Result<std::vector<std::string>> fields = splitCsvLine(line, separator);
        if (!fields) {
            problems.row(number, cp1252FromUtf8(fields.error()));
        } else if (fields->size() != columns) {
            problems.row(number, fieldCountProblem(fields->size(), columns, separator));
        } else {
            row.line = number;
            row.fields = std::move(*fields);
            // If the file's header names 3 of 5 columns, two empty fields are added, so onRow may
            // index by `header`.
            row.fields.resize(header.size());
            onRow(row);
        }
    }
}

}  // namespace lw
