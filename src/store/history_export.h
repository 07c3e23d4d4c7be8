#pragma once
// The history as CSV and as JSON lines: the one formatting of leitwerk --verlauf and of the
// window's export, and the export itself, which streams the matches page by page into a file
// that appears only when it is complete.
#include <cstdint>
#include <functional>
#include <string>

#include "core/result.h"
#include "store/history_alarm.h"
#include "store/history_source.h"

namespace lw {

enum class HistoryFormat { Csv, Json };

// One field of a CSV line: quoted where it holds ';', '"' or a line break; a text that begins
// with = + - or @ gets a leading apostrophe, so that a spreadsheet never reads an alarm's text
// as a formula.
std::string csvField(const std::string& text);
// The byte order mark and the header line of the CSV, each line ending in CR LF; `station`: with
// the station's column first (the central history).
std::string historyCsvHeader(bool station = false);
// One alarm as a CSV line, ';' between the fields.
std::string historyCsvLine(const HistoryAlarm& alarm, bool station = false);
// One alarm as the broker's JSON message, with '\n'; `station`: with the field "station" first.
std::string historyJsonLine(const HistoryAlarm& alarm, bool station = false);

struct HistoryExportProgress {
    std::uint64_t written = 0;
    std::uint64_t total = 0;  // of the matches when the export began
};

// Writes the matches of `filter` (oldest first, as leitwerk --verlauf prints them, `max`
// included) of `source` to `path`; `station`: with each row's station (the central history).
// `progress` is called after each page on the calling thread; returning false cancels, and
// then, as on any failure, `path` is left as it was. Returns the number of alarms written.
Result<std::uint64_t> exportHistory(HistorySource& source, const HistoryFilter& filter,
                                    HistoryFormat format, const std::string& path,
                                    const std::function<bool(HistoryExportProgress)>& progress,
                                    bool station = false);

}  // namespace lw
