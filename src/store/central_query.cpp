/*
 * Turns a history filter into a parameterised SELECT on leitwerk_alarm and the rows it returns
 * into alarms. conditionsOf builds the SQL conditions and their values side by side; find and page
 * add order and limit and hand both to select, while count runs its own statement over the same
 * conditions. The connection is opened by the first read, not by the constructor, and then kept
 * under a name of its own until the destructor closes it. As a connection belongs to the thread
 * that opened it, the reads and the destruction of one object belong on one thread.
 */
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

// Qt keeps connections by name for the whole process, and adding one under a name in use replaces
// the earlier one. The atomic counter gives each object a different name, even when several
// threads create them at once.
QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_central_query_%1").arg(++serial);
}

// A key's '?' and '*' as LIKE's '_' and '%'; LIKE's own characters taken literally.
QString likeOfKey(const QString& key) {
    // The key 12?4* becomes 12_4%: one character in the third place, anything after the 4.
    QString like;
    for (const QChar c : key) {
        if (c == '?') {
            like += '_';
        } else if (c == '*') {
            like += '%';
        } else {
            // Backslash is PostgreSQL's default escape in LIKE, so it has to be escaped as well,
            // or it would swallow the character after it.
            if (c == '%' || c == '_' || c == '\\') {
                like += '\\';
            }
            like += c;
        }
    }
    return like;
}

// A part of a name anywhere: LIKE's own characters taken literally.
QString likeOfPart(const QString& part) {
    // The part 50% becomes %50\%%: the outer signs match any surroundings, the escaped one a real
    // percent sign.
    QString like = "%";
    for (const QChar c : part) {
        if (c == '%' || c == '_' || c == '\\') {
            like += '\\';
        }
        like += c;
    }
    return like + "%";
}

std::optional<QString> codeCondition(const std::string& pattern, AlarmKind kind,
                                     QVariantList& binds) {
    const std::optional<AliasKind> alias = aliasKindOf(kind);
    const std::optional<AliasKey> key =
        alias ? AliasKey::parse(pattern, *alias) : std::optional<AliasKey>();
    // Leaves before anything is added to the binds: a value without its placeholder would shift
    // all the later ones.
    if (!key) {
        return std::nullopt;
    }
    const QString text = QString::fromStdString(key->text());
    binds << static_cast<int>(kind);
    // Code and letter are in separate columns, so a key such as 1234567A is split into 1234567 for
    // code and A for pocsag_sub. An open key or one of another length is compared with code alone.
    if (kind == AlarmKind::Pocsag && !key->open() && key->length() == 8) {
        // With the sub-address letter: the address and the letter.
        binds << likeOfKey(text.left(7)) << likeOfKey(text.mid(7, 1));
        return QString("(kind = ? AND code LIKE ? AND pocsag_sub LIKE ?)");
    }
    binds << likeOfKey(text);
    return QString("(kind = ? AND code LIKE ?)");
}

// A filter as the conditions of a statement and their values.
struct Conditions {
    // The placeholders are positional: the n-th question mark in the joined conditions takes the
    // n-th value. Whoever adds a condition must add its values at the same moment and in the same
    // order.
    QStringList where;
    QVariantList binds;

    QString whereClause() const {
        return where.isEmpty() ? QString() : " WHERE " + where.join(" AND ");
    }
};

Result<Conditions> conditionsOf(const HistoryFilter& filter) {
    Conditions c;
    if (filter.fromMs) {
        // Both ends of the period are inclusive: an alarm exactly at fromMs or toMs is found.
        c.where << "time_ms >= ?";
        c.binds << QVariant::fromValue<qint64>(*filter.fromMs);
    }
    if (filter.toMs) {
        c.where << "time_ms <= ?";
        c.binds << QVariant::fromValue<qint64>(*filter.toMs);
    }
    // With a code pattern the kind is left to the loop below, where each alternative carries its
    // own kind condition.
    if (filter.kind && filter.codePattern.empty()) {
        c.where << "kind = ?";
        c.binds << static_cast<int>(*filter.kind);
    }
    if (!filter.codePattern.empty()) {
        QStringList any;
        // Without a kind in the filter the pattern is tried as each of the three; those whose form
        // it fits become alternatives, the others drop out silently.
        for (AlarmKind kind : {AlarmKind::Zvei, AlarmKind::Fms, AlarmKind::Pocsag}) {
            if (filter.kind && *filter.kind != kind) {
                continue;
            }
            if (std::optional<QString> condition =
                    codeCondition(filter.codePattern, kind, c.binds)) {
                any << *condition;
            }
        }
        if (any.isEmpty()) {
            return fail("die Kennung \"" + filter.codePattern +
                        "\" hat nicht die Form einer ZVEI-, FMS- oder POCSAG-Kennung");
        }
        // AND binds tighter than OR in SQL: without the brackets the period would limit only the
        // first alternative and the name only the last.
        c.where << "(" + any.join(" OR ") + ")";
    }
    const QString name = QString::fromStdString(filter.name).trimmed();
    if (!name.isEmpty()) {
        c.where << "name ILIKE ?";
        c.binds << likeOfPart(name);
    }
    // Whole words, any case, as the local store's word index finds them; plainto_tsquery
    // reads the user's text as words only, never as operators.
    if (!QString::fromStdString(filter.words).trimmed().isEmpty()) {
        // In SQL a NULL joined to a text gives NULL, which matches nothing; coalesce keeps an
        // alarm without text or name findable by its other words. The simple configuration neither
        // stems words nor drops stop words.
        c.where << "to_tsvector('simple', coalesce(text, '') || ' ' || coalesce(name, '') || ' ' ||"
                   " code) @@ plainto_tsquery('simple', ?)";
        c.binds << QString::fromStdString(filter.words);
    }
    return c;
}

// No station has written yet: no table, no alarms.
bool noTableYet(const QSqlError& error) {
    return error.nativeErrorCode() == "42P01";
}

QString selectRows() {
    return "SELECT station, " + alarmColumns() + " FROM leitwerk_alarm";
}

}  // namespace

CentralQuery::CentralQuery(CentralServer server)
    : m_server(std::move(server)), m_connection(connectionName().toStdString()) {}

CentralQuery::~CentralQuery() {
    // After a failed open there is nothing to close, as openCentral removes the connection itself.
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
    }
}

Result<> CentralQuery::ensureOpen() {
    if (!m_open) {
        // The false keeps a reader from creating the table.
        Result<QSqlDatabase> opened =
            openCentral(m_server, QString::fromStdString(m_connection), false);
        if (!opened) {
            return fail(readFailure(opened.error()));
        }
        m_open = true;
    }
    return {};
}

std::string CentralQuery::readFailure(const std::string& reason) const {
    return "Zentraler Verlauf " + m_server.shown() + " kann nicht gelesen werden: " + reason;
}

Result<std::vector<HistoryAlarm>> CentralQuery::select(const QString& sql,
                                                       const QVariantList& binds) {
    if (Result<> opened = ensureOpen(); !opened) {
        return Failure{opened.error()};
    }
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        return fail(readFailure(centralReasonOf(query.lastError())));
    }
    for (const QVariant& value : binds) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        if (noTableYet(query.lastError())) {
            return std::vector<HistoryAlarm>();
        }
        return fail(readFailure(centralReasonOf(query.lastError())));
    }
    std::vector<HistoryAlarm> out;
    while (query.next()) {
        // Column 0 is the station that selectRows puts in front, so the alarm's own columns start
        // at 1. Both places must change together.
        HistoryAlarm a = alarmFromColumns(query, 1);
        a.station = query.value(0).toString().toStdString();
        // The time is the first half of the key that orders the rows; the id the second.
        a.rowid = a.timeMs;
        out.push_back(std::move(a));
    }
    return out;
}

Result<std::vector<HistoryAlarm>> CentralQuery::find(const HistoryFilter& filter) {
    Result<Conditions> c = conditionsOf(filter);
    if (!c) {
        return Failure{c.error()};
    }
    // Newest first, so that "the newest N" stops after N; turned round below.
    QString sql = selectRows() + c->whereClause() + " ORDER BY time_ms DESC, id DESC";
    // The limit stands last in the statement, so its value goes last into the binds. With max 2
    // and alarms at times 1 to 4, the server returns 4 and 3, and the caller gets 3 and 4.
    if (filter.max) {
        sql += " LIMIT ?";
        c->binds << QVariant::fromValue<qulonglong>(*filter.max);
    }
    Result<std::vector<HistoryAlarm>> out = select(sql, c->binds);
    if (out) {
        std::reverse(out->begin(), out->end());
    }
    return out;
}

Result<std::vector<HistoryAlarm>> CentralQuery::page(const HistoryFilter& filter,
                                                     const HistoryPageRequest& request) {
    Result<Conditions> c = conditionsOf(filter);
    if (!c) {
        return Failure{c.error()};
    }
    // As the local store pages: from the key on, the other way for `before`, turned round.
    const bool descending = (request.order == HistoryOrder::NewestFirst) != request.before;
    if (request.key) {
        // PostgreSQL compares the pair by time first and by id when the times are equal, so a page
        // may end among alarms of the same millisecond without losing or repeating one. The key's
        // own row is excluded.
        c->where << QString("(time_ms, id) %1 (?, ?)").arg(descending ? "<" : ">");
        c->binds << QVariant::fromValue<qint64>(*request.key)
                 << QString::fromStdString(request.keyId);
    }
    const QString way = descending ? " DESC" : " ASC";
    // Time and id must run the same way, or the order would not agree with the pair comparison
    // above.
    const QString sql = selectRows() + c->whereClause() + " ORDER BY time_ms" + way + ", id" + way +
                        QString(" LIMIT %1").arg(static_cast<qulonglong>(request.count));
    Result<std::vector<HistoryAlarm>> out = select(sql, c->binds);
    // For newest first with before set, the rows newer than the key are read ascending, so that
    // the limit keeps those nearest to it; reversing restores the order asked for.
    if (out && request.before) {
        std::reverse(out->begin(), out->end());
    }
    return out;
}

Result<std::uint64_t> CentralQuery::count(const HistoryFilter& filter) {
    Result<Conditions> c = conditionsOf(filter);
    if (!c) {
        return Failure{c.error()};
    }
    // count does not go through select, so it has to open the connection itself.
    if (Result<> opened = ensureOpen(); !opened) {
        return Failure{opened.error()};
    }
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    if (!query.prepare("SELECT count(*) FROM leitwerk_alarm" + c->whereClause())) {
        return fail(readFailure(centralReasonOf(query.lastError())));
    }
    for (const QVariant& value : c->binds) {
        query.addBindValue(value);
    }
    if (!query.exec() || !query.next()) {
        if (noTableYet(query.lastError())) {
            return std::uint64_t{0};
        }
        return fail(readFailure(centralReasonOf(query.lastError())));
    }
    return static_cast<std::uint64_t>(query.value(0).toLongLong());
}

}  // namespace lw
