/*
 * Builds each table as one string in memory, header line first and then a line per entry in the
 * order given, so an empty list still yields a valid file with its header.
 */
#include "store/statistics_csv.h"

#include "store/history_export.h"

namespace lw {

namespace {

// Stands once at the very front; without it a spreadsheet may take the umlauts for another
// encoding.
constexpr const char* kBom = "\xEF\xBB\xBF";

}  // namespace

std::string periodsCsv(const std::vector<PeriodCount>& periods) {
    std::string out = std::string(kBom) + "zeitraum;anzahl\r\n";
    for (const PeriodCount& p : periods) {
        out += csvField(p.label) + ";" + std::to_string(p.count) + "\r\n";
    }
    return out;
}

std::string codesCsv(const std::vector<CodeCount>& codes) {
    std::string out = std::string(kBom) + "art;kennung;name;anzahl\r\n";
    for (const CodeCount& c : codes) {
        out += std::string(alarmKindName(c.kind)) + ";" + csvField(c.code) + ";" +
               csvField(c.name) + ";" + std::to_string(c.count) + "\r\n";
    }
    return out;
}

std::string statusTimesCsv(const std::vector<StatusTime>& times) {
    std::string out = std::string(kBom) + "kennung;name;status;statustext;sekunden;dauer\r\n";
    for (const StatusTime& t : times) {
        // Whole seconds, cut off and not rounded: 1999 ms gives 1. The text beside it is made from
        // the full milliseconds.
        out += csvField(t.code) + ";" + csvField(t.name) + ";" + csvField(t.status) + ";" +
               csvField(t.statusText) + ";" + std::to_string(t.ms / 1000) + ";" +
               csvField(durationText(t.ms)) + "\r\n";
    }
    return out;
}

}  // namespace lw
