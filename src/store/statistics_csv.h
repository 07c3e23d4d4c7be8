#pragma once
// The statistics' tables as CSV for a German spreadsheet: ';' between fields, UTF-8 with byte
// order mark, CR LF, a header line.
#include <string>
#include <vector>

#include "store/alarm_statistics.h"

namespace lw {

std::string periodsCsv(const std::vector<PeriodCount>& periods);
std::string codesCsv(const std::vector<CodeCount>& codes);
// Durations in seconds (a number to compute with) and as text.
std::string statusTimesCsv(const std::vector<StatusTime>& times);

}  // namespace lw
