/*
 * Turns alarms into CSV or JSON lines and streams the matches of a filter from a history source
 * into a file. exportHistory counts the matches, then asks the source for page after page, each
 * continuing from the last row of the one before, and passes each row through lineOf to the
 * formatter of the chosen format. Without a maximum each page is written as it arrives; with one,
 * the pages are gathered newest first and written in one go, turned round. The target changes only
 * at the final commit.
 */
#include "store/history_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QString>
#include <string_view>

#include "alarms/alarm_payload.h"

namespace lw {

namespace {

// The station as a JSON string, quotes and escapes included.
std::string jsonText(const std::string& text) {
    // A JSON document holds an array or object at its top, so the text goes in as a one-element
    // array and the brackets are cut off: a"b becomes ["a\"b"], then "a\"b".
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string lineOf(const HistoryAlarm& alarm, HistoryFormat format, bool station) {
    return format == HistoryFormat::Csv ? historyCsvLine(alarm, station)
                                        : historyJsonLine(alarm, station);
}

}  // namespace

std::string csvField(const std::string& text) {
    std::string value = text;
    // The apostrophe goes in before the test for quoting, so that it ends up inside the quotes:
    // =1;2 becomes "'=1;2".
    if (!value.empty() && std::string_view("=+-@").find(value[0]) != std::string_view::npos) {
        value.insert(0, 1, '\'');
    }
    if (value.find_first_of(";\"\r\n") == std::string::npos) {
        return value;
    }
    std::string out = "\"";
    for (char c : value) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

std::string historyCsvHeader(bool station) {
    return std::string("\xEF\xBB\xBF") + (station ? "station;" : "") +
           "id;zeit;art;kennung;name;status;text\r\n";
}

// The fields must keep the order of historyCsvHeader. The status column holds the status text, or
// the FMS status where that text is empty.
std::string historyCsvLine(const HistoryAlarm& a, bool station) {
    return (station ? csvField(a.station) + ';' : std::string()) + csvField(a.id) + ';' +
           csvField(localTimeText(a)) + ';' + alarmKindName(a.kind) + ';' +
           csvField(a.code + a.pocsagSub) + ';' + csvField(a.name) + ';' +
           csvField(a.statusText.empty() ? a.fmsStatus : a.statusText) + ';' + csvField(a.text) +
           "\r\n";
}

std::string historyJsonLine(const HistoryAlarm& alarm, bool station) {
    const std::string payload = alarmPayload(eventOf(alarm));
    // The station is spliced in after the opening brace: {"id":1} becomes {"station":"A","id":1}.
    // An empty object {} gets no comma, and a payload that is no object goes out unchanged,
    // without the station.
    if (!station || !payload.starts_with('{')) {
        return payload + '\n';
    }
    return "{\"station\":" + jsonText(alarm.station) + (payload.size() > 2 ? "," : "") +
           payload.substr(1) + '\n';
}

Result<std::uint64_t> exportHistory(HistorySource& source, const HistoryFilter& filter,
                                    HistoryFormat format, const std::string& path,
                                    const std::function<bool(HistoryExportProgress)>& progress,
                                    bool station) {
    const Result<std::uint64_t> total = source.count(filter);
    if (!total) {
        return Failure{total.error()};
    }
    HistoryExportProgress done;
    // Serves the progress only; the loop ends by the pages, so alarms stored after the count do no
    // harm.
    done.total = filter.max ? std::min<std::uint64_t>(*total, *filter.max) : *total;
    // Written beside the target and put in its place only when complete: a cancelled or
    // failed export leaves no half file, and an older file of that name as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return fail("Die Datei " + path + " kann nicht angelegt werden (" +
                    file.errorString().toStdString() +
                    "): bitte einen anderen Ordner oder Namen wählen.");
    }
    // A short write counts as a failure too.
    auto write = [&file](const std::string& text) {
        return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    };
    bool ok = format != HistoryFormat::Csv || write(historyCsvHeader(station));
    HistoryPageRequest request;
    request.order = HistoryOrder::OldestFirst;
    request.count = 2000;
    // The newest N (what the user chose to see) are the first pages newest first, written
    // oldest first; all matches are the pages oldest first.
    std::vector<HistoryAlarm> newest;
    if (filter.max) {
        request.order = HistoryOrder::NewestFirst;
    }
    while (ok) {
        if (filter.max) {
            // Asks just for what is still lacking: a maximum of 4500 is fetched as 2000, 2000 and
            // 500.
            request.count = std::min<std::size_t>(2000, *filter.max - newest.size());
        }
        Result<std::vector<HistoryAlarm>> rows = source.page(filter, request);
        if (!rows) {
            file.cancelWriting();
            return Failure{rows.error()};
        }
        // A short page is the last. It must be judged before the rows are replaced below; when the
        // matches fill the last page exactly, one more, empty page ends the loop.
        const bool last = rows->size() < request.count;
        if (!rows->empty()) {
            request.key = rows->back().rowid;
            request.keyId = rows->back().id;
        }
        // Nothing is written until the maximum or the end is reached, so up to that many alarms
        // are held in memory and progress is called just once.
        if (filter.max) {
            std::move(rows->begin(), rows->end(), std::back_inserter(newest));
            if (!last && newest.size() < *filter.max) {
                continue;
            }
            rows->assign(newest.rbegin(), newest.rend());
        }
        std::string chunk;
        for (const HistoryAlarm& a : *rows) {
            chunk += lineOf(a, format, station);
        }
        ok = write(chunk);
        done.written += rows->size();
        if (ok && progress && !progress(done)) {
            file.cancelWriting();
            return fail("Export abgebrochen");
        }
        if (last || filter.max) {
            break;
        }
    }
    // Reached with ok false after a failed write, or with every line written; only the commit puts
    // the new file in place of the target.
    if (!ok || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return fail("Die Datei " + path + " kann nicht geschrieben werden (" + reason +
                    "): bitte Platz schaffen oder einen anderen Ordner wählen.");
    }
    return done.written;
}

}  // namespace lw
