#pragma once
// Alarms read back from AW.dat files, with the date and time their lines carry, into the
// history: leitwerk --verlauf-import.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "store/history_alarm.h"

namespace lw {

// The alarms in the text of an AW.dat file (Windows-1252, lines ended by CR LF or LF): each
// code line with the lines that belong to it. `linesWithoutAlarm`: lines neither. The ids are
// left empty.
std::vector<HistoryAlarm> parseAwDat(std::string_view bytes, std::size_t& linesWithoutAlarm);

struct ImportCounts {
    std::size_t added = 0;
    std::size_t present = 0;     // same time (to the second), kind, code and text
    std::size_t unreadable = 0;  // lines without an alarm
};

// Reads `files` into verlauf.db in `folder`; `markCentral`: the alarms added go to the central
// history as well, with the next start or the running client's next round. Fails (German)
// when a file cannot be read or the store cannot be written; what was added before stays.
Result<ImportCounts> importAwDat(const std::vector<std::string>& files, const std::string& folder,
                                 bool markCentral = false);

}  // namespace lw
