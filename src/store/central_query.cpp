#include "store/central_query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <optional>

#include "names/alias_key.h"
#include "store/central_database.h"
#include "store/history_database.h"

namespace lw {

namespace {

QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_central_query_%1").arg(++serial);
}

// A key's '?' and '*' as LIKE's '_' and '%'; LIKE's own characters taken literally.
QString likeOfKey(const QString& key) {
    QString like;
    for (const QChar c : key) {
        if (c == '?') {
            like += '_';
        } else if (c == '*') {
            like += '%';
        } else {
            if (c == '%' || c == '_' || c == '\\') {
                like += '\\';
            }
            like += c;
        }
    }
    return like;
}

// The word anywhere, any case: LIKE's own characters taken literally.
QString likeOfWord(const QString& word) {
    QString like = "%";
    for (const QChar c : word) {
        if (c == '%' || c == '_' || c == '\\') {
            like += '\\';
        }
        like += c;
    }
    return like + "%";
}

std::optional<QString> codeCondition(const std::string& pattern, AlarmKind kind,
                                     QVariantList& binds) {
    const std::optional<AliasKey> key = AliasKey::parse(pattern, aliasKindOf(kind));
    if (!key) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(key->text());
    binds << static_cast<int>(kind);
    if (kind == AlarmKind::Pocsag && !key->open() && key->length() == 8) {
        // With the sub-address letter: the address and the letter.
        binds << likeOfKey(text.left(7)) << likeOfKey(text.mid(7, 1));
        return QString("(kind = ? AND code LIKE ? AND pocsag_sub LIKE ?)");
    }
    binds << likeOfKey(text);
    return QString("(kind = ? AND code LIKE ?)");
}

}  // namespace

CentralQuery::CentralQuery(CentralServer server)
    : m_server(std::move(server)), m_connection(connectionName().toStdString()) {}

CentralQuery::~CentralQuery() {
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
    }
}

Result<std::vector<HistoryAlarm>> CentralQuery::find(const HistoryFilter& filter) {
    const std::string where_ = "Zentraler Verlauf " + m_server.shown();
    QStringList where;
    QVariantList binds;
    if (filter.fromMs) {
        where << "time_ms >= ?";
        binds << QVariant::fromValue<qint64>(*filter.fromMs);
    }
    if (filter.toMs) {
        where << "time_ms <= ?";
        binds << QVariant::fromValue<qint64>(*filter.toMs);
    }
    if (filter.kind && filter.codePattern.empty()) {
        where << "kind = ?";
        binds << static_cast<int>(*filter.kind);
    }
    if (!filter.codePattern.empty()) {
        QStringList any;
        for (AlarmKind kind : {AlarmKind::Zvei, AlarmKind::Fms, AlarmKind::Pocsag}) {
            if (filter.kind && *filter.kind != kind) {
                continue;
            }
            if (std::optional<QString> condition = codeCondition(filter.codePattern, kind, binds)) {
                any << *condition;
            }
        }
        if (any.isEmpty()) {
            return fail("die Kennung \"" + filter.codePattern +
                        "\" hat nicht die Form einer ZVEI-, FMS- oder POCSAG-Kennung");
        }
        where << "(" + any.join(" OR ") + ")";
    }
    for (const QString& word :
         QString::fromStdString(filter.words).split(' ', Qt::SkipEmptyParts)) {
        where << "(text ILIKE ? OR name ILIKE ? OR code ILIKE ?)";
        const QString like = likeOfWord(word);
        binds << like << like << like;
    }
    if (!m_open) {
        Result<QSqlDatabase> opened =
            openCentral(m_server, QString::fromStdString(m_connection), false);
        if (!opened) {
            return fail(where_ + " kann nicht gelesen werden: " + opened.error());
        }
        m_open = true;
    }
    QString sql =
        "SELECT station, id, time_ms, utc_offset, kind, channel, code, alarm_type, fms_status,"
        " fms_direction, fms_tki, pocsag_function, pocsag_sub, text, name, status_text, lines,"
        " repeat, shown, raw FROM leitwerk_alarm";
    if (!where.isEmpty()) {
        sql += " WHERE " + where.join(" AND ");
    }
    // Newest first, so that "the newest N" stops after N; turned round below.
    sql += " ORDER BY time_ms DESC, station DESC, id DESC";
    if (filter.max) {
        sql += " LIMIT ?";
        binds << QVariant::fromValue<qulonglong>(*filter.max);
    }
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        return fail(where_ + " kann nicht gelesen werden: " + centralReasonOf(query.lastError()));
    }
    for (const QVariant& value : binds) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        // No station has written yet: no table, no alarms.
        if (error.nativeErrorCode() == "42P01") {
            return std::vector<HistoryAlarm>();
        }
        return fail(where_ + " kann nicht gelesen werden: " + centralReasonOf(error));
    }
    std::vector<HistoryAlarm> out;
    while (query.next()) {
        HistoryAlarm a = alarmFromColumns(query, 1);
        a.station = query.value(0).toString().toStdString();
        out.push_back(std::move(a));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace lw
