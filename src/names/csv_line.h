#pragma once
// One line of a name or rule file, cut into its fields.
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace lw {

// `line` comes without its line end; `separator` divides the fields (the name files use
// commas, alarme.csv semicolons). A field in double quotes may hold the separator and doubled
// quotes (""); blanks around the quotes are allowed. A quote inside an unquoted field is
// taken as it stands. The fields come with quotes removed and blanks kept; a line that is not
// well-formed fails with a German message (UTF-8).
Result<std::vector<std::string>> splitCsvLine(std::string_view line, char separator = ',');

// A field without the blanks and tabs at its ends.
std::string_view withoutBlanks(std::string_view field);

}  // namespace lw
