#pragma once
// Reading fms_status.csv: the user's own texts for FMS status, over the built-in ones.
#include <string>
#include <string_view>
#include <vector>

#include "names/fms_status_texts.h"

namespace lw {

inline constexpr std::string_view kFmsStatusFileName = "fms_status.csv";

struct FmsStatusFile {
    FmsStatusTexts texts;               // the built-in texts with the file's rows over them
    std::vector<std::string> problems;  // German, Windows-1252, one per message
};

// Rows "richtung,status,text" under that header: richtung L or F as the status line shows it
// (kFmsToControlRoom, kFmsToVehicle), status one digit or letter, text as in the alias files.
// Bad rows are left out with a message naming their line; a later row for the same status
// is left out likewise.
FmsStatusFile readFmsStatusFile(std::string_view bytes, std::string_view fileName);

}  // namespace lw
