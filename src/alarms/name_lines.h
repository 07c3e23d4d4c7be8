#pragma once
// The extra output line behind an alarm's line: the user's name for its code, identifier or
// address, and for FMS the meaning of the status. The classic lines stay as they are.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "names/name_tables.h"

namespace lw {

// What is shown; without tables, or with both switched off, nothing is added.
struct NameDisplay {
    std::shared_ptr<const NameTables> tables;
    bool names = false;
    bool statusTexts = false;
};

// Each takes the server's message as the formatters do and gives the extra line (five
// blanks and the text), or nothing.
std::optional<std::string> zveiNameLine(const NameDisplay& display, std::string_view message);
std::optional<std::string> fmsNameLine(const NameDisplay& display, std::string_view message);
std::optional<std::string> pocsagNameLine(const NameDisplay& display, std::string_view message);

}  // namespace lw
