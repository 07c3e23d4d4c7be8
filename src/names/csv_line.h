#pragma once
// One line of a name or rule file, cut into its fields.
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct CsvFields {
    std::vector<std::string> fields;  // quotes removed, blanks kept
    std::string problem;              // German, UTF-8; empty when the line is well-formed
};

// `line` comes without its line end; `separator` divides the fields (the name files use
// commas, alarme.csv semicolons). A field in double quotes may hold the separator and doubled
// quotes (""); blanks around the quotes are allowed. A quote inside an unquoted field is
// taken as it stands.
CsvFields splitCsvLine(std::string_view line, char separator = ',');

// A field without the blanks and tabs at its ends.
std::string_view withoutBlanks(std::string_view field);

}  // namespace lw
