#include "store/statistics_csv.h"

namespace lw {

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

// Quoted when it holds the separator, a quote or a line break; a leading = + - @ is kept from
// being read as a formula.
std::string field(const std::string& text) {
    std::string value = text;
    if (!value.empty() && std::string("=+-@").find(value[0]) != std::string::npos) {
        value.insert(0, "'");
    }
    if (value.find_first_of(";\"\r\n") == std::string::npos) {
        return value;
    }
    std::string out = "\"";
    for (const char c : value) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace

std::string periodsCsv(const std::vector<PeriodCount>& periods) {
    std::string out = std::string(kBom) + "zeitraum;anzahl\r\n";
    for (const PeriodCount& p : periods) {
        out += field(p.label) + ";" + std::to_string(p.count) + "\r\n";
    }
    return out;
}

std::string codesCsv(const std::vector<CodeCount>& codes) {
    std::string out = std::string(kBom) + "art;kennung;name;anzahl\r\n";
    for (const CodeCount& c : codes) {
        out += std::string(alarmKindName(c.kind)) + ";" + field(c.code) + ";" + field(c.name) +
               ";" + std::to_string(c.count) + "\r\n";
    }
    return out;
}

std::string statusTimesCsv(const std::vector<StatusTime>& times) {
    std::string out = std::string(kBom) + "kennung;name;status;statustext;sekunden;dauer\r\n";
    for (const StatusTime& t : times) {
        out += field(t.code) + ";" + field(t.name) + ";" + field(t.status) + ";" +
               field(t.statusText) + ";" + std::to_string(t.ms / 1000) + ";" +
               field(durationText(t.ms)) + "\r\n";
    }
    return out;
}

}  // namespace lw
