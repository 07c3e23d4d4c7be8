/*
 * Turns the bytes of a status file into the built-in texts with the accepted rows laid over them.
 * readTable cuts the file and calls the lambda for each usable row; the lambda checks direction,
 * status, text and repetition in that order and returns at the first failure, so a row gives one
 * message at most. Both report into the same FileProblems, whose messages are taken once the table
 * is done.
 */
#include "names/fms_status_file.h"

#include <array>
#include <map>
#include <utility>

#include "core/cp1252_from_utf8.h"
#include "names/alias_file.h"
#include "names/csv_line.h"
#include "names/table_file.h"

namespace lw {

namespace {

constexpr std::size_t kShownFieldLength = 20;
constexpr std::array<std::string_view, 3> kHeader{"richtung", "status", "text"};

char directionOf(std::string_view field) {
    field = withoutBlanks(field);
    if (field == "L" || field == "l") {
        return kFmsToControlRoom;
    }
    if (field == "F" || field == "f") {
        return kFmsToVehicle;
    }
    return '\0';
}

// The size is checked before front(), which needs a non-empty view; "12" fails there too, and '\0'
// tells the caller so.
char statusOf(std::string_view field) {
    field = withoutBlanks(field);
    if (field.size() != 1) {
        return '\0';
    }
    const char c = field.front();
    const bool fits = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return fits ? c : '\0';
}

// Only the surrounding words are UTF-8 literals. The field has the file's own encoding, so the
// parts are converted apart and joined afterwards.
std::string quoted(std::string_view what, std::string_view field, FileEncoding encoding,
                   std::string_view problem) {
    return cp1252FromUtf8(std::string(what) + " »") +
           quotedField(field, encoding, kShownFieldLength) +
           cp1252FromUtf8("« " + std::string(problem));
}

}  // namespace

FmsStatusFile readFmsStatusFile(std::string_view bytes, std::string_view fileName) {
    FmsStatusFile out;
    FileProblems problems(fileName);
    std::map<std::pair<char, char>, std::size_t> firstLine;
    readTable(bytes, kHeader, problems, [&](const TableRow& row) {
        const char direction = directionOf(row.fields[0]);
        if (direction == '\0') {
            problems.row(row.line,
                         quoted("Richtung", row.fields[0], row.encoding, "ist weder L noch F"));
            return;
        }
        const char status = statusOf(row.fields[1]);
        if (status == '\0') {
            problems.row(row.line, quoted("Status", row.fields[1], row.encoding,
                                          "ist keine Ziffer und kein Buchstabe"));
            return;
        }
        std::string text = cellText(row.fields[2], row.encoding, kMaxDescriptionLength);
        if (text.empty()) {
            problems.row(row.line, cp1252FromUtf8("Text fehlt"));
            return;
        }
        const auto [first, isNew] = firstLine.emplace(std::pair{direction, status}, row.line);
        if (!isNew) {
            problems.row(row.line, "Status " + std::string{direction, ' ', status} +
                                       " steht schon in Zeile " + std::to_string(first->second));
            return;
        }
        out.texts.set(direction, status, std::move(text));
    });
    out.problems = problems.take();
    return out;
}

}  // namespace lw
