#pragma once
// The history as CSV and as JSON lines: the one formatting of leitwerk --verlauf and of the
// window's export, and the export itself, which streams the matches page by page into a file
// that appears only when it is complete.
#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "store/history_alarm.h"
#include "store/history_query.h"

namespace lw {

enum class HistoryFormat { Csv, Json };

// The byte order mark and the header line of the CSV, each line ending in CR LF.
std::string historyCsvHeader();
// One alarm as a CSV line: ';' between the fields, quoted where a field holds ';', '"' or a
// line break.
std::string historyCsvLine(const HistoryAlarm& alarm);
// One alarm as the broker's JSON message, with '\n'.
std::string historyJsonLine(const HistoryAlarm& alarm);

struct HistoryExportProgress {
    std::uint64_t written = 0;
    std::uint64_t total = 0;  // of the matches when the export began
};

// Writes the matches of `filter` (oldest first, as leitwerk --verlauf prints them, `max`
// included) of the store in `folder` to `path`. `progress` is called after each page on the
// calling thread; returning false cancels, and then, as on any failure, `path` is left as it
// was. Returns the number of alarms written.
Result<std::uint64_t> exportHistory(const std::string& folder, const HistoryFilter& filter,
                                    HistoryFormat format, const std::string& path,
                                    const std::function<bool(HistoryExportProgress)>& progress);

}  // namespace lw
