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
    const QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2).toStdString();
}

std::string lineOf(const HistoryAlarm& alarm, HistoryFormat format) {
    return format == HistoryFormat::Csv ? historyCsvLine(alarm) : historyJsonLine(alarm);
}

}  // namespace

std::string csvField(const std::string& text) {
    std::string value = text;
    if (!value.empty() && std::string_view("=+-@").find(value[0]) != std::string_view::npos) {
        value.insert(0, 1, '\'');
    }
    if (value.find_first_of(";\"\r\n") == std::string::npos) {
        return value;
    }
    std::string out = "\"";
    for (char c : value) {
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

std::string historyCsvLine(const HistoryAlarm& a, bool station) {
    return (station ? csvField(a.station) + ';' : std::string()) + csvField(a.id) + ';' +
           csvField(localTimeText(a)) + ';' + alarmKindName(a.kind) + ';' +
           csvField(a.code + a.pocsagSub) + ';' + csvField(a.name) + ';' +
           csvField(a.statusText.empty() ? a.fmsStatus : a.statusText) + ';' + csvField(a.text) +
           "\r\n";
}

std::string historyJsonLine(const HistoryAlarm& alarm, bool station) {
    const std::string payload = alarmPayload(eventOf(alarm));
    if (!station || !payload.starts_with('{')) {
        return payload + '\n';
    }
    return "{\"station\":" + jsonText(alarm.station) + (payload.size() > 2 ? "," : "") +
           payload.substr(1) + '\n';
}

Result<std::uint64_t> exportHistory(const std::string& folder, const HistoryFilter& filter,
                                    HistoryFormat format, const std::string& path,
                                    const std::function<bool(HistoryExportProgress)>& progress) {
    HistoryQuery query(folder);
    if (Result<> opened = query.open(); !opened) {
        return Failure{opened.error()};
    }
    const Result<std::uint64_t> total = query.count(filter);
    if (!total) {
        return Failure{total.error()};
    }
    HistoryExportProgress done;
    done.total = filter.max ? std::min<std::uint64_t>(*total, *filter.max) : *total;
    // Written beside the target and put in its place only when complete: a cancelled or
    // failed export leaves no half file, and an older file of that name as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return fail("Die Datei " + path + " kann nicht angelegt werden (" +
                    file.errorString().toStdString() +
                    "): bitte einen anderen Ordner oder Namen wählen.");
    }
    auto write = [&file](const std::string& text) {
        return file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
    };
    bool ok = format != HistoryFormat::Csv || write(historyCsvHeader());
    HistoryPageRequest request;
    request.order = HistoryOrder::OldestFirst;
    request.count = 2000;
    // The newest N come whole (N is what the user chose to see); all others page by page.
    if (filter.max) {
        const Result<std::vector<HistoryAlarm>> rows = query.find(filter);
        if (!rows) {
            return Failure{rows.error()};
        }
        for (const HistoryAlarm& a : *rows) {
            ok = ok && write(lineOf(a, format));
        }
        done.written = rows->size();
        if (ok && progress && !progress(done)) {
            file.cancelWriting();
            return fail("Export abgebrochen");
        }
    } else {
        while (ok) {
            const Result<std::vector<HistoryAlarm>> rows = query.page(filter, request);
            if (!rows) {
                file.cancelWriting();
                return Failure{rows.error()};
            }
            std::string chunk;
            for (const HistoryAlarm& a : *rows) {
                chunk += lineOf(a, format);
            }
            ok = write(chunk);
            done.written += rows->size();
            if (ok && progress && !progress(done)) {
                file.cancelWriting();
                return fail("Export abgebrochen");
            }
            if (rows->size() < request.count) {
                break;
            }
            request.key = rows->back().rowid;
        }
    }
    if (!ok || !file.commit()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return fail("Die Datei " + path + " kann nicht geschrieben werden (" + reason +
                    "): bitte Platz schaffen oder einen anderen Ordner wählen.");
    }
    return done.written;
}

}  // namespace lw
