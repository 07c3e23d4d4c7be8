/*
 * Runs the two history commands: a search that prints the alarms found, and an import of AW.dat
 * files. The arguments are read completely first, so a bad option ends with code 2 before a store
 * is touched. A search then goes either to the local history in the folder or to the central one,
 * and both hand their rows or their error to report, which prints and chooses the exit code.
 * Failures travel up as Result values and are written to `err` by the function that turns them
 * into an exit code.
 */
#include "store/history_command.h"

#include <QDateTime>
#include <charconv>
#include <optional>

#include "core/result.h"
#include "store/aw_dat_import.h"
#include "store/central_query.h"
#include "store/history_export.h"
#include "store/history_query.h"

namespace lw {

namespace {

enum class Format { Text, Csv, Json };

struct QueryOptions {
    HistoryFilter filter;
    Format format = Format::Text;
    bool central = false;  // --zentral: the central history, with the stations
};

// Moves `at` on to the value it returns, so that the caller's loop goes on with the next option:
// with "--max" at 1 and "5" at 2 it returns "5" and leaves `at` at 2. A missing and an empty value
// are both refused, and `at` then stays on the option.
Result<std::string> valueAfter(const std::vector<std::string>& args, std::size_t& at) {
    if (at + 1 >= args.size() || args[at + 1].empty()) {
        return fail(args[at] + " erwartet einen Wert");
    }
    return args[++at];
}

// TT.MM.JJJJ (the whole day: its start for --von, its end for --bis) or with hh:mm[:ss].
Result<std::int64_t> timeFrom(const std::string& option, const std::string& text, bool end) {
    const QString value = QString::fromStdString(text).trimmed();
    for (const char* format :
         {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "d.M.yyyy hh:mm:ss", "d.M.yyyy hh:mm"}) {
        const QDateTime t = QDateTime::fromString(value, format);
        if (t.isValid()) {
            const bool seconds = QString(format).endsWith("ss");
            // An end covers the whole of the smallest unit given: "08:15" becomes 08:15:59.999 and
            // "08:15:30" becomes 08:15:30.999. A start stays at the first millisecond.
            return t.toMSecsSinceEpoch() + (end ? (seconds ? 999 : 59'999) : 0);
        }
    }
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(value, format);
        if (d.isValid()) {
            // The end of a day is the start of the next one less a millisecond. Adding 24 hours
            // would miss it on the days the clock changes, which have 23 or 25 hours.
            return end ? d.addDays(1).startOfDay().toMSecsSinceEpoch() - 1
                       : d.startOfDay().toMSecsSinceEpoch();
        }
    }
    return fail(option + " erwartet ein Datum TT.MM.JJJJ oder TT.MM.JJJJ hh:mm[:ss], nicht \"" +
                text + "\"");
}

Result<std::size_t> countFrom(const std::string& text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" is caught only by
    // comparing `end`. A sign and a number too large for size_t come back as an error, and 0 fails
    // the last test.
    if (error != std::errc() || end != text.data() + text.size() || value < 1) {
        return fail("--max erwartet eine Zahl ab 1, nicht \"" + text + "\"");
    }
    return value;
}

// Each line of the alarm's output, after "[station] " for the central history.
std::string linesOf(const HistoryAlarm& a, bool central) {
    if (!central) {
        return a.lines;
    }
    // For station "Nord" and the lines "a\nb" the result is "[Nord] a\n[Nord] b". The line end
    // after the last line is left to print.
    const std::string prefix = "[" + a.station + "] ";
    std::string out = prefix;
    for (const char c : a.lines) {
        out += c;
        if (c == '\n') {
            out += prefix;
        }
    }
    return out;
}

void print(const std::vector<HistoryAlarm>& rows, Format format, bool central, std::ostream& out) {
    // The header is written before the rows are looked at, so a search without matches still gives
    // a CSV with its column names.
    if (format == Format::Csv) {
        out << historyCsvHeader(central);
    }
    for (const HistoryAlarm& a : rows) {
        switch (format) {
            case Format::Text:
                // Only the text form gets its line end here; CSV and JSON lines go out just as
                // their functions return them.
                out << linesOf(a, central) << '\n';
                break;
            case Format::Csv:
                out << historyCsvLine(a, central);
                break;
            case Format::Json:
                out << historyJsonLine(a, central);
                break;
        }
    }
}

// The options after --verlauf.
Result<QueryOptions> queryOptions(const std::vector<std::string>& args) {
    QueryOptions options;
    HistoryFilter& filter = options.filter;
    // Starts at 1 because args[0] is the command itself. An option given twice is no error: the
    // later value replaces the earlier one.
    for (std::size_t at = 1; at < args.size(); ++at) {
        const std::string& arg = args[at];
        if (arg == "--zentral") {
            options.central = true;
            continue;
        }
        // A new option with a value has to be added both here and in the chain below. Named only
        // here, it would fall into the last branch and be read as the number of --max.
        const bool takesValue = arg == "--von" || arg == "--bis" || arg == "--art" ||
                                arg == "--kennung" || arg == "--suche" || arg == "--name" ||
                                arg == "--format" || arg == "--max";
        if (!takesValue) {
            return fail("unbekannte Angabe \"" + arg +
                        "\" zu --verlauf (--help zeigt, was "
                        "möglich ist)");
        }
        // `at` moves on to the value here, while `arg` still refers to the option, so the
        // comparisons below go on testing the option's name.
        const Result<std::string> value = valueAfter(args, at);
        if (!value) {
            return Failure{value.error()};
        }
        if (arg == "--von" || arg == "--bis") {
            const Result<std::int64_t> time = timeFrom(arg, *value, arg == "--bis");
            if (!time) {
                return Failure{time.error()};
            }
            (arg == "--von" ? filter.fromMs : filter.toMs) = *time;
        } else if (arg == "--art") {
            const std::optional<AlarmKind> kind = alarmKindFromName(*value);
            if (!kind) {
                return fail("--art erwartet zvei, fms, pocsag oder probe, nicht \"" + *value +
                            "\"");
            }
            filter.kind = *kind;
        } else if (arg == "--kennung") {
            filter.codePattern = *value;
        } else if (arg == "--suche") {
            filter.words = *value;
        } else if (arg == "--name") {
            filter.name = *value;
        } else if (arg == "--format") {
            if (*value == "text") {
                options.format = Format::Text;
            } else if (*value == "csv") {
                options.format = Format::Csv;
            } else if (*value == "json") {
                options.format = Format::Json;
            } else {
                return fail("--format erwartet text, csv oder json, nicht \"" + *value + "\"");
            }
        } else {
            const Result<std::size_t> count = countFrom(*value);
            if (!count) {
                return Failure{count.error()};
            }
            filter.max = *count;
        }
    }
    return options;
}

// Shared end of the local and the central search, so that both print alike and give the same exit
// codes.
int report(const Result<std::vector<HistoryAlarm>>& rows, const QueryOptions& options,
           std::ostream& out, std::ostream& err) {
    if (!rows) {
        // Only the pattern's own message starts so; a store's names its path, which may hold
        // any word.
        const bool badPattern = rows.error().starts_with("die Kennung");
        err << "leitwerk: " << (badPattern ? "--kennung: " : "") << rows.error() << '\n';
        // A bad pattern shows only when the search is run, yet it counts as a bad option value and
        // so gives 2, like the errors of queryOptions. The distinction hangs on the first words of
        // the message: if its wording changes, the test above must change with it.
        return badPattern ? 2 : 1;
    }
    print(*rows, options.format, options.central, out);
    return 0;
}

int queryCentral(const QueryOptions& options, const CentralSource& central, std::ostream& out,
                 std::ostream& err) {
    Result<CentralServer> server =
        central ? central() : Result<CentralServer>(fail("kein zentraler Verlauf bekannt"));
    if (!server) {
        err << "leitwerk: --zentral: " << server.error() << '\n';
        return 1;
    }
    // The server's data is moved into the query; `server` must not be used after this line.
    CentralQuery history(std::move(*server));
    return report(history.find(options.filter), options, out, err);
}

int query(const std::vector<std::string>& args, const std::string& folder, std::ostream& out,
          std::ostream& err, const CentralSource& central) {
    const Result<QueryOptions> options = queryOptions(args);
    if (!options) {
        err << "leitwerk: " << options.error() << '\n';
        return 2;
    }
    // Leaves before the local store is opened, so a central search also works where the folder has
    // no readable history.
    if (options->central) {
        return queryCentral(*options, central, out, err);
    }
    HistoryQuery history(folder);
    if (const Result<> opened = history.open(); !opened) {
        err << "leitwerk: " << opened.error() << '\n';
        return 1;
    }
    return report(history.find(options->filter), *options, out, err);
}

// The files after --verlauf-import.
Result<std::vector<std::string>> importFiles(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (std::size_t at = 1; at < args.size(); ++at) {
        // Anything that begins with "--" is taken for an option, wherever it stands among the
        // files. A file with such a name can still be given as "./--name".
        if (args[at].starts_with("--")) {
            return fail("unbekannte Angabe \"" + args[at] + "\" zu --verlauf-import");
        }
        files.push_back(args[at]);
    }
    if (files.empty()) {
        return fail("--verlauf-import erwartet eine oder mehrere AW.dat-Dateien");
    }
    return files;
}

int import(const std::vector<std::string>& args, const std::string& folder, bool markCentral,
           std::ostream& out, std::ostream& err) {
    const Result<std::vector<std::string>> files = importFiles(args);
    if (!files) {
        err << "leitwerk: " << files.error() << '\n';
        return 2;
    }
    // All files go over in one call, so the counts printed below are totals and not per file.
    // `markCentral` is runHistoryCommand's centralConfigured, passed on unchanged.
    const Result<ImportCounts> counts = importAwDat(*files, folder, markCentral);
    if (!counts) {
        err << "leitwerk: " << counts.error() << '\n';
        return 1;
    }
    out << counts->added << " Alarme übernommen, " << counts->present << " schon vorhanden, "
        << counts->unreadable << " Zeilen ohne Alarm\n";
    // Also reached when nothing was added: files whose alarms are all present already are a
    // success.
    return 0;
}

}  // namespace

// Compares the whole argument. A command added here also needs its branch in runHistoryCommand,
// which would otherwise treat it as a search.
bool isHistoryCommand(const std::string& arg) {
    return arg == "--verlauf" || arg == "--verlauf-import";
}

int runHistoryCommand(const std::vector<std::string>& args, const std::string& folder,
                      std::ostream& out, std::ostream& err, const CentralSource& central,
                      bool centralConfigured) {
    // The check for empty keeps front() from being called on an empty list. Everything but the
    // import goes on to the search, which starts reading at the second argument; with no options
    // there it runs with the default filter.
    if (!args.empty() && args.front() == "--verlauf-import") {
        return import(args, folder, centralConfigured, out, err);
    }
    return query(args, folder, out, err, central);
}

}  // namespace lw
