#include "store/history_query.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>

#include "names/alias_key.h"
#include "store/history_database.h"

namespace lw {

namespace {

QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_history_query_%1").arg(++serial);
}

// The FTS5 query for the user's words: each one a quoted string, so that no word is read as
// an operator or a column name.
QString ftsQuery(const std::string& words) {
    QStringList parts;
    for (const QString& word : QString::fromStdString(words).split(' ', Qt::SkipEmptyParts)) {
        QString quoted = word;
        quoted.replace('"', "\"\"");
        parts << "\"" + quoted + "\"";
    }
    return parts.join(' ');
}

// The SQL condition for the pattern in one kind, or nothing when it is no key of that kind.
// Codes are stored with their letters in capitals and hold no GLOB characters but the ones
// the key's form allows, '?' and '*'.
std::optional<QString> codeCondition(const std::string& pattern, AlarmKind kind,
                                     QVariantList& binds) {
    const std::optional<AliasKey> key = AliasKey::parse(pattern, aliasKindOf(kind));
    if (!key) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(key->text());
    // A code fixed in its first four characters or more is found fastest through the index on
    // code and time: '+' keeps SQLite from taking the one on kind and time instead, which
    // would walk every alarm of the kind. A shorter start matches so many that walking by
    // time is better.
    const bool selective = key->text().find_first_of("?*") >= 4;
    const QString kindTest =
        QString(selective ? "+kind = %1" : "kind = %1").arg(static_cast<int>(kind));
    if (kind == AlarmKind::Pocsag && !key->open() && key->length() == 8) {
        // With the sub-address letter: the address and the letter.
        binds << text.left(7) << text.mid(7, 1);
        return "(" + kindTest + " AND a.code GLOB ? AND pocsag_sub GLOB ?)";
    }
    binds << text;
    return "(" + kindTest + " AND a.code GLOB ?)";
}

HistoryAlarm rowOf(const QSqlQuery& q) {
    HistoryAlarm a;
    int i = 0;
    a.rowid = q.value(i++).toLongLong();
    a.id = q.value(i++).toString().toStdString();
    a.timeMs = q.value(i++).toLongLong();
    a.utcOffsetMinutes = q.value(i++).toInt();
    a.kind = static_cast<AlarmKind>(std::clamp(q.value(i++).toInt(), 0, 2));
    a.channel = q.value(i++).toInt();
    a.code = q.value(i++).toString().toStdString();
    a.alarmType = q.value(i++).toString().toStdString();
    a.fmsStatus = q.value(i++).toString().toStdString();
    a.fmsDirection = q.value(i++).toString().toStdString();
    a.fmsTki = q.value(i++).toString().toStdString();
    a.pocsagFunction = q.value(i).isNull() ? -1 : q.value(i).toInt();
    ++i;
    a.pocsagSub = q.value(i++).toString().toStdString();
    a.text = q.value(i++).toString().toStdString();
    a.name = q.value(i++).toString().toStdString();
    a.statusText = q.value(i++).toString().toStdString();
    a.lines = q.value(i++).toString().toStdString();
    a.repeat = q.value(i++).toInt() != 0;
    a.shown = q.value(i++).toInt() != 0;
    a.raw = q.value(i++).toString().toStdString();
    return a;
}

}  // namespace

HistoryQuery::HistoryQuery(std::string folder)
    : m_path(QDir(QString::fromStdString(folder)).filePath(kHistoryFileName).toStdString()),
      m_connection(connectionName().toStdString()) {}

HistoryQuery::~HistoryQuery() {
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
    }
}

Result<> HistoryQuery::open() {
    const Result<QSqlDatabase, HistoryFailure> opened =
        openHistory(QString::fromStdString(m_path), QString::fromStdString(m_connection), false);
    if (!opened) {
        const std::string reason = opened.error().reason;
        closeHistory(QString::fromStdString(m_connection));
        return fail("Verlauf " + m_path + " kann nicht gelesen werden: " + reason);
    }
    m_open = true;
    return {};
}

Result<std::vector<HistoryAlarm>> HistoryQuery::find(const HistoryFilter& filter) {
    if (!m_open) {
        if (Result<> opened = open(); !opened) {
            return Failure{opened.error()};
        }
    }
    QStringList where;
    QVariantList binds;
    // Times through the key, which orders by time.
    if (filter.fromMs) {
        where << "a.rowid >= ?";
        binds << QVariant::fromValue<qint64>(timeKey(*filter.fromMs));
    }
    if (filter.toMs) {
        where << "a.rowid <= ?";
        binds << QVariant::fromValue<qint64>(timeKey(*filter.toMs + 1) - 1);
    }
    if (filter.kind) {
        // With a code pattern the kind is part of the pattern's condition.
        if (filter.codePattern.empty()) {
            where << QString("kind = %1").arg(static_cast<int>(*filter.kind));
        }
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
    // First the keys alone, which the indexes hold (no row is read for the many a sort may
    // pass over), then the rows of the keys chosen.
    QString sql = "SELECT a.rowid FROM ";
    // With words the word index leads, newest first, and the rest is looked up by key: the
    // newest N stop after N matches however common the word.
    const QString words = ftsQuery(filter.words);
    if (!words.isEmpty()) {
        sql += "alarm_fts f JOIN alarm a ON a.rowid = f.rowid";
        where.prepend("alarm_fts MATCH ?");
        binds.prepend(words);
    } else {
        sql += "alarm a";
    }
    if (!where.isEmpty()) {
        sql += " WHERE " + where.join(" AND ");
    }
    sql += words.isEmpty() ? " ORDER BY a.rowid DESC" : " ORDER BY f.rowid DESC";
    if (filter.max) {
        sql += QString(" LIMIT %1").arg(static_cast<qulonglong>(*filter.max));
    }
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : binds) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        return fail("Verlauf " + m_path +
                    " kann nicht gelesen werden: " + reasonOf(query.lastError()));
    }
    std::vector<qint64> keys;
    while (query.next()) {
        keys.push_back(query.value(0).toLongLong());
    }
    query.finish();
    std::reverse(keys.begin(), keys.end());
    // The rows in chunks, each one statement; the keys are numbers the store gave.
    constexpr std::size_t kChunk = 500;
    std::vector<HistoryAlarm> out;
    out.reserve(keys.size());
    QSqlQuery row(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    row.setForwardOnly(true);
    for (std::size_t at = 0; at < keys.size(); at += kChunk) {
        QStringList list;
        for (std::size_t i = at; i < std::min(keys.size(), at + kChunk); ++i) {
            list << QString::number(keys[i]);
        }
        if (!row.exec(
                "SELECT rowid, id, time_ms, utc_offset, kind, channel, code, alarm_type,"
                " fms_status, fms_direction, fms_tki, pocsag_function, pocsag_sub, text, name,"
                " status_text, lines, repeat, shown, raw FROM alarm WHERE rowid IN (" +
                list.join(',') + ") ORDER BY rowid")) {
            return fail("Verlauf " + m_path +
                        " kann nicht gelesen werden: " + reasonOf(row.lastError()));
        }
        while (row.next()) {
            out.push_back(rowOf(row));
        }
    }
    return out;
}

}  // namespace lw
