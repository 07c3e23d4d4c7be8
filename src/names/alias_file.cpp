/*
 * Turns the bytes of an alias file into a lookup table and a list of messages. readTable hands
 * over one row at a time; the row passes the check of its key, then of its description, then
 * add(), and the first that fails drops it with one message. Messages are Windows-1252 throughout,
 * so the UTF-8 literals here are converted before they are joined to field text.
 */
#include "names/alias_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/cp1252_from_utf8.h"
#include "names/table_file.h"

namespace lw {

namespace {

// Room made before reading: enough for the lists users keep, little to waste on a file of
// nothing but comments.
constexpr std::size_t kRowsReservedAtMost = 200'000;

// Long enough to recognize a key, short enough to keep a message on one line.
constexpr std::size_t kShownKeyLength = 20;

constexpr std::array<std::string_view, 2> kZveiHeader{"zvei", "description"};
constexpr std::array<std::string_view, 2> kFmsHeader{"fms", "description"};
constexpr std::array<std::string_view, 2> kPocsagHeader{"ric", "description"};

// The span points into the constant arrays above, so it stays valid after the call.
std::span<const std::string_view> headerOf(AliasKind kind) {
    switch (kind) {
        case AliasKind::Zvei:
            return kZveiHeader;
        case AliasKind::Fms:
            return kFmsHeader;
        case AliasKind::Pocsag:
            return kPocsagHeader;
    }
    return kZveiHeader;
}

std::string_view formText(AliasKind kind) {
    switch (kind) {
        case AliasKind::Zvei:
            return "ist kein fünfstelliger ZVEI-Code";
        case AliasKind::Fms:
            return "ist keine achtstellige FMS-Kennung aus Hexziffern";
        case AliasKind::Pocsag:
            return "ist keine siebenstellige Adresse mit Unteradresse A–D oder ohne";
    }
    return {};
}

// quotedField already gives Windows-1252; only the literals around it are converted, as a second
// conversion would spoil its umlauts.
std::string shownKey(std::string_view field, FileEncoding encoding) {
    return cp1252FromUtf8("Schlüssel »") + quotedField(field, encoding, kShownKeyLength) +
           cp1252FromUtf8("«");
}

// Text after the first '*' gets a message of its own: "12*45" is told that the star belongs at the
// end, while "12345*", whose star is last but covers nothing, gets the text on the kind's form.
std::string keyProblem(std::string_view field, AliasKind kind, FileEncoding encoding) {
    const std::string key = shownKey(field, encoding);
    const std::size_t star = field.find('*');
    if (star != std::string_view::npos &&
        field.find_first_not_of(" \t", star + 1) != std::string_view::npos) {
        return key + cp1252FromUtf8(": * steht nur am Ende");
    }
    return key + ' ' + cp1252FromUtf8(formText(kind));
}

}  // namespace

std::string_view aliasFileName(AliasKind kind) {
    switch (kind) {
        case AliasKind::Zvei:
            return "zvei.csv";
        case AliasKind::Fms:
            return "fms.csv";
        case AliasKind::Pocsag:
            return "poc.csv";
    }
    return {};
}

AliasFile readAliasFile(std::string_view bytes, AliasKind kind, std::string_view fileName) {
    AliasFile out;
    FileProblems problems(fileName);
    std::vector<std::size_t> lineOf;  // of each entry of the table
    // One more than the line ends, for a last line without one. Header and comments count too, so
    // this is an estimate; beyond the cap the containers simply grow.
    const std::size_t rows = std::min<std::size_t>(
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
        kRowsReservedAtMost);
    out.table.reserve(rows);
    lineOf.reserve(rows);
    readTable(bytes, headerOf(kind), problems, [&](const TableRow& row) {
        const std::string& keyField = row.fields[0];
        const std::optional<AliasKey> key = AliasKey::parse(keyField, kind);
        if (!key) {
            problems.row(row.line, keyProblem(keyField, kind, row.encoding));
            return;
        }
        std::string description = cellText(row.fields[1], row.encoding, kMaxDescriptionLength);
        // Tested after cellText, so a description of nothing but blanks or control characters
        // counts as missing too.
        if (description.empty()) {
            problems.row(row.line, cp1252FromUtf8("Beschreibung fehlt"));
            return;
        }
        // lineOf grows only when add() took the row, which keeps its indices equal to those of the
        // table.
        if (out.table.add(*key, std::move(description))) {
            lineOf.push_back(row.line);
            return;
        }
        if (const std::optional<std::size_t> earlier = out.table.indexOf(*key)) {
            problems.row(row.line, shownKey(keyField, row.encoding) +
                                       cp1252FromUtf8(" steht schon in Zeile ") +
                                       std::to_string(lineOf[*earlier]));
        } else {
            problems.row(row.line, keyProblem(keyField, kind, row.encoding));
        }
    });
    out.problems = problems.take();
    return out;
}

}  // namespace lw
