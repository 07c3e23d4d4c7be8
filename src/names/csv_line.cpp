/*
 * Cuts a line into fields from left to right. Each turn of the outer loop takes the field that
 * begins at `at` and moves `at` behind the separator after it; a quote as the first character that
 * is not blank makes the field a quoted one. An empty line gives one empty field, and a separator
 * at the end adds an empty last one.
 */
#include "names/csv_line.h"

#include <utility>

namespace lw {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) {
        ++at;
    }
    return at;
}

}  // namespace

std::string_view withoutBlanks(std::string_view field) {
    while (!field.empty() && isBlank(field.front())) {
        field.remove_prefix(1);
    }
    while (!field.empty() && isBlank(field.back())) {
        field.remove_suffix(1);
    }
    return field;
}

Result<std::vector<std::string>> splitCsvLine(std::string_view line, char separator) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = skipBlanks(line, at);
        if (start == line.size() || line[start] != '"') {
            const std::size_t end = line.find(separator, at);
            // Cut from `at`, not `start`, to keep leading blanks. Without a further separator the
            // length exceeds the rest, and substr takes all of it.
            fields.emplace_back(line.substr(at, end - at));
            if (end == std::string_view::npos) {
                return fields;
            }
            at = end + 1;
            continue;
        }
        std::string field;
        std::size_t i = start + 1;
        for (;;) {
            const std::size_t quote = line.find('"', i);
            if (quote == std::string_view::npos) {
                return fail("Anführungszeichen nicht geschlossen");
            }
            field.append(line.substr(i, quote - i));
            // A doubled quote stands for one and the field goes on: "a""b" in quotes reads a"b.
            if (quote + 1 < line.size() && line[quote + 1] == '"') {
                field.push_back('"');
                i = quote + 2;
                continue;
            }
            i = quote + 1;
            break;
        }
        fields.push_back(std::move(field));
        i = skipBlanks(line, i);
        if (i == line.size()) {
            return fields;
        }
        // Only blanks may stand between the closing quote and the separator.
        if (line[i] != separator) {
            return fail("Text nach dem schließenden Anführungszeichen");
        }
        at = i + 1;
    }
}

}  // namespace lw
