#include "store/history_command.h"

#include <QDateTime>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "forward/alarm_payload.h"
#include "store/aw_dat_import.h"
#include "store/history_query.h"

namespace lw {

namespace {

enum class Format { Text, Csv, Json };

struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const std::string& valueAfter(const std::vector<std::string>& args, std::size_t& at) {
    if (at + 1 >= args.size() || args[at + 1].empty()) {
        throw BadOption(args[at] + " erwartet einen Wert");
    }
    return args[++at];
}

// TT.MM.JJJJ (the whole day: its start for --von, its end for --bis) or with hh:mm[:ss].
std::int64_t timeFrom(const std::string& option, const std::string& text, bool end) {
    const QString value = QString::fromStdString(text).trimmed();
    for (const char* format :
         {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "d.M.yyyy hh:mm:ss", "d.M.yyyy hh:mm"}) {
        const QDateTime t = QDateTime::fromString(value, format);
        if (t.isValid()) {
            const bool seconds = QString(format).endsWith("ss");
            return t.toMSecsSinceEpoch() + (end ? (seconds ? 999 : 59'999) : 0);
        }
    }
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(value, format);
        if (d.isValid()) {
            return end ? d.addDays(1).startOfDay().toMSecsSinceEpoch() - 1
                       : d.startOfDay().toMSecsSinceEpoch();
        }
    }
    throw BadOption(option + " erwartet ein Datum TT.MM.JJJJ oder TT.MM.JJJJ hh:mm[:ss], nicht \"" +
                    text + "\"");
}

std::size_t countFrom(const std::string& text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        throw BadOption("--max erwartet eine Zahl ab 1, nicht \"" + text + "\"");
    }
    return value;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

std::string codeWithSub(const HistoryAlarm& a) {
    return a.code + a.pocsagSub;
}

void print(const std::vector<HistoryAlarm>& rows, Format format, std::ostream& out) {
    if (format == Format::Csv) {
        out << "\xEF\xBB\xBF"
            << "id;zeit;art;kennung;name;status;text\r\n";
    }
    for (const HistoryAlarm& a : rows) {
        switch (format) {
            case Format::Text:
                out << a.lines << '\n';
                break;
            case Format::Csv:
                out << csvField(a.id) << ';' << csvField(localTimeText(a)) << ';'
                    << alarmKindName(a.kind) << ';' << csvField(codeWithSub(a)) << ';'
                    << csvField(a.name) << ';'
                    << csvField(a.statusText.empty() ? a.fmsStatus : a.statusText) << ';'
                    << csvField(a.text) << "\r\n";
                break;
            case Format::Json:
                out << alarmPayload(eventOf(a)) << '\n';
                break;
        }
    }
}

int query(const std::vector<std::string>& args, const std::string& folder, std::ostream& out,
          std::ostream& err) {
    HistoryFilter filter;
    Format format = Format::Text;
    for (std::size_t at = 1; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--von") {
            filter.fromMs = timeFrom(arg, valueAfter(args, at), false);
        } else if (arg == "--bis") {
            filter.toMs = timeFrom(arg, valueAfter(args, at), true);
        } else if (arg == "--art") {
            const std::string& value = valueAfter(args, at);
            const std::optional<AlarmKind> kind = alarmKindFromName(value);
            if (!kind) {
                throw BadOption("--art erwartet zvei, fms oder pocsag, nicht \"" + value + "\"");
            }
            filter.kind = *kind;
        } else if (arg == "--kennung") {
            filter.codePattern = valueAfter(args, at);
        } else if (arg == "--suche") {
            filter.words = valueAfter(args, at);
        } else if (arg == "--format") {
            const std::string& value = valueAfter(args, at);
            if (value == "text") {
                format = Format::Text;
            } else if (value == "csv") {
                format = Format::Csv;
            } else if (value == "json") {
                format = Format::Json;
            } else {
                throw BadOption("--format erwartet text, csv oder json, nicht \"" + value + "\"");
            }
        } else if (arg == "--max") {
            filter.max = countFrom(valueAfter(args, at));
        } else {
            throw BadOption("unbekannte Angabe \"" + arg +
                            "\" zu --verlauf (--help zeigt, was "
                            "möglich ist)");
        }
    }
    HistoryQuery history(folder);
    if (!history.open()) {
        err << "leitwerk: " << history.error() << '\n';
        return 1;
    }
    std::vector<HistoryAlarm> rows;
    if (!history.find(filter, rows)) {
        const bool badPattern = history.error().find("Kennung") != std::string::npos;
        err << "leitwerk: " << (badPattern ? "--kennung: " : "") << history.error() << '\n';
        return badPattern ? 2 : 1;
    }
    print(rows, format, out);
    return 0;
}

int import(const std::vector<std::string>& args, const std::string& folder, std::ostream& out,
           std::ostream& err) {
    std::vector<std::string> files;
    for (std::size_t at = 1; at < args.size(); ++at) {
        if (args[at].starts_with("--")) {
            throw BadOption("unbekannte Angabe \"" + args[at] + "\" zu --verlauf-import");
        }
        files.push_back(args[at]);
    }
    if (files.empty()) {
        throw BadOption("--verlauf-import erwartet eine oder mehrere AW.dat-Dateien");
    }
    ImportCounts counts;
    std::string error;
    if (!importAwDat(files, folder, counts, error)) {
        err << "leitwerk: " << error << '\n';
        return 1;
    }
    out << counts.added << " Alarme übernommen, " << counts.present << " schon vorhanden, "
        << counts.unreadable << " Zeilen ohne Alarm\n";
    return 0;
}

}  // namespace

bool isHistoryCommand(const std::string& arg) {
    return arg == "--verlauf" || arg == "--verlauf-import";
}

int runHistoryCommand(const std::vector<std::string>& args, const std::string& folder,
                      std::ostream& out, std::ostream& err) {
    try {
        if (!args.empty() && args.front() == "--verlauf-import") {
            return import(args, folder, out, err);
        }
        return query(args, folder, out, err);
    } catch (const BadOption& e) {
        err << "leitwerk: " << e.what() << '\n';
        return 2;
    }
}

}  // namespace lw
