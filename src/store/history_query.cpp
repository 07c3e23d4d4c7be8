#include "store/history_query.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <functional>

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

// Walking the matches of a pattern: through the index on code and kind (the keys of a fixed
// code come in time order there; a pattern's are gathered and sorted), or through the rows in
// time order, testing each, which stops after a page however many match.
enum class CodeWalk { ByIndex, ByTime };

// The test of the pattern's code in one kind with its values, or nothing when it is no key of
// that kind. Codes are stored with their letters in capitals and hold no GLOB characters but
// the ones the key's form allows, '?' and '*'.
struct CodeTest {
    AlarmKind kind;
    QString sql;  // on a.code (and pocsag_sub)
    QVariantList values;
    bool wildcard = false;
};

// Decides the walk for a pattern's test in one kind.
using CodeWalkChoice = std::function<CodeWalk(const CodeTest& test)>;

// The stored names that hold a part (any case), or nothing when they are not known or too many
// to be worth looking up one by one.
using NameLookup = std::function<std::optional<QStringList>(const QString& part)>;

std::optional<CodeTest> codeTest(const std::string& pattern, AlarmKind kind) {
    const std::optional<AliasKind> alias = aliasKindOf(kind);
    const std::optional<AliasKey> key =
        alias ? AliasKey::parse(pattern, *alias) : std::optional<AliasKey>();
    if (!key) {
        return std::nullopt;
    }
    CodeTest test{kind, "a.code GLOB ?", {}, key->text().find_first_of("?*") != std::string::npos};
    const QString text = QString::fromStdString(key->text());
    if (kind == AlarmKind::Pocsag && !key->open() && key->length() == 8) {
        // With the sub-address letter: the address and the letter.
        test.values << text.left(7) << text.mid(7, 1);
        test.sql += " AND pocsag_sub GLOB ?";
    } else {
        test.values << text;
    }
    return test;
}

// The condition for one kind. '+' keeps SQLite from an index: on the kind for the code's
// index, on the code for the walk by time through the index on kind and time, on both for the
// walk through the table itself (several kinds at once).
QString codeCondition(const CodeTest& test, CodeWalk walk, bool alone) {
    const int k = static_cast<int>(test.kind);
    if (walk == CodeWalk::ByIndex) {
        return QString("(+kind = %1 AND %2)").arg(k).arg(test.sql);
    }
    return QString(alone ? "(kind = %1 AND +%2)" : "(+kind = %1 AND +%2)")
        .arg(k)
        .arg(QString(test.sql).replace("AND ", "AND +"));
}

// A part of a name for LIKE: its own '%', '_' and '\' taken literally.
QString likePattern(const QString& part) {
    QString escaped;
    for (QChar c : part) {
        if (c == '%' || c == '_' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return "%" + escaped + "%";
}

// A filter as SQL: the rows walked, the conditions on them with their values, and the column
// that orders them by time.
struct Conditions {
    QString from;
    QStringList where;
    QVariantList binds;
    QString orderColumn;
    // The keys of the time range, both ends inclusive; added with addBounds.
    std::optional<std::int64_t> lowKey;
    std::optional<std::int64_t> highKey;

    // The range on the column that orders the rows: one lower and one upper bound, so that
    // SQLite starts the walk at the right place (of two lower bounds it would seek by one and
    // test the other on every row, which made each page of an export slower than the last).
    QString whereClause() const {
        return where.isEmpty() ? QString() : " WHERE " + where.join(" AND ");
    }
    void bind(QSqlQuery& query) const {
        for (const QVariant& value : binds) {
            query.addBindValue(value);
        }
    }

    void addBounds() {
        if (lowKey) {
            where << orderColumn + " >= ?";
            binds << QVariant::fromValue<qint64>(*lowKey);
        }
        if (highKey) {
            where << orderColumn + " <= ?";
            binds << QVariant::fromValue<qint64>(*highKey);
        }
    }
};

Result<Conditions> conditionsOf(const HistoryFilter& filter, const CodeWalkChoice& choose,
                                const NameLookup& lookUpNames) {
    Conditions c;
    QStringList& where = c.where;
    QVariantList& binds = c.binds;
    // Times through the key, which orders by time.
    if (filter.fromMs) {
        c.lowKey = timeKey(*filter.fromMs);
    }
    if (filter.toMs) {
        c.highKey = timeKey(*filter.toMs + 1) - 1;
    }
    if (filter.kind) {
        // With a code pattern the kind is part of the pattern's condition.
        if (filter.codePattern.empty()) {
            where << QString("kind = %1").arg(static_cast<int>(*filter.kind));
        }
    }
    if (!filter.codePattern.empty()) {
        std::vector<CodeTest> tests;
        for (AlarmKind kind : {AlarmKind::Zvei, AlarmKind::Fms, AlarmKind::Pocsag}) {
            if (filter.kind && *filter.kind != kind) {
                continue;
            }
            if (std::optional<CodeTest> test = codeTest(filter.codePattern, kind)) {
                tests.push_back(*test);
            }
        }
        if (tests.empty()) {
            return fail("die Kennung \"" + filter.codePattern +
                        "\" hat nicht die Form einer ZVEI-, FMS- oder POCSAG-Kennung");
        }
        // One kind walked by time walks all: an index for some would make SQLite gather and
        // sort the matches of all.
        CodeWalk walk = CodeWalk::ByIndex;
        for (const CodeTest& test : tests) {
            if (test.wildcard && choose && choose(test) == CodeWalk::ByTime) {
                walk = CodeWalk::ByTime;
            }
        }
        QStringList any;
        for (const CodeTest& test : tests) {
            any << codeCondition(test, walk, tests.size() == 1);
            binds << test.values;
        }
        where << "(" + any.join(" OR ") + ")";
    }
    const QString name = QString::fromStdString(filter.name).trimmed();
    QString nameWords;
    if (!name.isEmpty()) {
        // SQLite's LIKE ignores the case of ASCII letters only: the part in small and in
        // capital letters covers "Müller" and "MÜLLER".
        where << "(a.name LIKE ? ESCAPE '\\' OR a.name LIKE ? ESCAPE '\\')";
        binds << likePattern(name.toLower()) << likePattern(name.toUpper());
        // The few names that hold the part lead through the word index, where a part no
        // alarm's name holds would read every row.
        if (const std::optional<QStringList> names =
                lookUpNames ? lookUpNames(name) : std::nullopt) {
            if (names->isEmpty()) {
                where << "0";
            } else {
                QStringList phrases;
                for (QString each : *names) {
                    phrases << "\"" + each.replace('"', "\"\"") + "\"";
                }
                nameWords = "name : (" + phrases.join(" OR ") + ")";
            }
        }
    }
    // With words the word index leads, in time order, and the rest is looked up by key: a
    // page stops after its rows however common the word.
    QString words = ftsQuery(filter.words);
    if (!nameWords.isEmpty()) {
        words = words.isEmpty() ? nameWords : "(" + words + ") AND " + nameWords;
    }
    if (!words.isEmpty()) {
        c.from = "alarm_fts f JOIN alarm a ON a.rowid = f.rowid";
        where.prepend("alarm_fts MATCH ?");
        binds.prepend(words);
        c.orderColumn = "f.rowid";
    } else {
        c.from = "alarm a";
        c.orderColumn = "a.rowid";
    }
    return c;
}

// A pattern that matches a good share of its kind's newest alarms is walked by time: a page
// then stops after its rows, where the index would gather and sort every match first. A rare
// one is walked through the index, where the time walk would pass over many rows per match.
// The newest rows of the kind are a few contiguous pages, so the sample costs about a
// millisecond whatever the size of the store.
// The names of alarm_name that hold the part, by the same test as the rows' (at most 50, each
// with a letter or digit, which the word index holds).
NameLookup nameLookup(const QString& connection) {
    return [connection](const QString& part) -> std::optional<QStringList> {
        constexpr int kMostNames = 50;
        QSqlQuery names(QSqlDatabase::database(connection, false));
        names.setForwardOnly(true);
        names.prepare(QString("SELECT name FROM alarm_name WHERE name LIKE ? ESCAPE '\\' OR"
                              " name LIKE ? ESCAPE '\\' LIMIT %1")
                          .arg(kMostNames + 1));
        names.addBindValue(likePattern(part.toLower()));
        names.addBindValue(likePattern(part.toUpper()));
        if (!names.exec()) {
            return std::nullopt;  // a store from before the table: row by row
        }
        static const QRegularExpression word("[\\p{L}\\p{N}]");
        QStringList found;
        while (names.next()) {
            const QString name = names.value(0).toString();
            if (found.size() == kMostNames || !name.contains(word)) {
                return std::nullopt;
            }
            found << name;
        }
        return found;
    };
}

CodeWalkChoice codeWalkChoice(const QString& connection) {
    return [connection](const CodeTest& test) {
        constexpr int kSample = 2000;
        QSqlQuery probe(QSqlDatabase::database(connection, false));
        probe.setForwardOnly(true);
        probe.prepare(QString("SELECT count(*), coalesce(sum(%1), 0) FROM (SELECT code, pocsag_sub"
                              " FROM alarm WHERE kind = %2 ORDER BY rowid DESC LIMIT %3) a")
                          .arg(QString(test.sql))
                          .arg(static_cast<int>(test.kind))
                          .arg(kSample));
        for (const QVariant& value : test.values) {
            probe.addBindValue(value);
        }
        if (!probe.exec() || !probe.next()) {
            return CodeWalk::ByIndex;
        }
        const int scanned = probe.value(0).toInt();
        const int matching = probe.value(1).toInt();
        // One in twenty or more: a page of a hundred within about two thousand rows.
        return scanned >= kSample && matching * 20 >= scanned ? CodeWalk::ByTime
                                                              : CodeWalk::ByIndex;
    };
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

Result<> HistoryQuery::ensureOpen() {
    if (!m_open) {
        return open();
    }
    return {};
}

std::string HistoryQuery::readFailure(const QSqlError& error) const {
    return "Verlauf " + m_path + " kann nicht gelesen werden: " + reasonOf(error);
}

Result<std::vector<std::int64_t>> HistoryQuery::keys(const HistoryFilter& filter,
                                                     HistoryOrder order,
                                                     std::optional<std::int64_t> key, bool before,
                                                     std::optional<std::size_t> limit) {
    if (Result<> opened = ensureOpen(); !opened) {
        return Failure{opened.error()};
    }
    const QString connection = QString::fromStdString(m_connection);
    Result<Conditions> c = conditionsOf(filter, codeWalkChoice(connection), nameLookup(connection));
    if (!c) {
        return Failure{c.error()};
    }
    // Walking the rows newest first, or oldest first; `before` walks the other way from the
    // key and turns the result round.
    const bool descending = (order == HistoryOrder::NewestFirst) != before;
    if (key && descending) {
        c->highKey = std::min(c->highKey.value_or(*key - 1), *key - 1);
    } else if (key) {
        c->lowKey = std::max(c->lowKey.value_or(*key + 1), *key + 1);
    }
    c->addBounds();
    QString sql = "SELECT a.rowid FROM " + c->from + c->whereClause();
    sql += " ORDER BY " + c->orderColumn + (descending ? " DESC" : " ASC");
    if (limit) {
        sql += QString(" LIMIT %1").arg(static_cast<qulonglong>(*limit));
    }
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    query.prepare(sql);
    c->bind(query);
    if (!query.exec()) {
        return fail(readFailure(query.lastError()));
    }
    std::vector<std::int64_t> out;
    while (query.next()) {
        out.push_back(query.value(0).toLongLong());
    }
    query.finish();
    if (before) {
        std::reverse(out.begin(), out.end());
    }
    return out;
}

Result<std::vector<HistoryAlarm>> HistoryQuery::rows(const std::vector<std::int64_t>& keys) {
    // The rows in chunks, each one statement; the keys are numbers the store gave.
    constexpr std::size_t kChunk = 500;
    std::vector<HistoryAlarm> out;
    out.reserve(keys.size());
    QSqlQuery row(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    row.setForwardOnly(true);
    for (std::size_t at = 0; at < keys.size(); at += kChunk) {
        QStringList list;
        const std::size_t end = std::min(keys.size(), at + kChunk);
        for (std::size_t i = at; i < end; ++i) {
            list << QString::number(keys[i]);
        }
        if (!row.exec("SELECT rowid, " + alarmColumns() + " FROM alarm WHERE rowid IN (" +
                      list.join(',') + ")")) {
            return fail(readFailure(row.lastError()));
        }
        // Back into the order of the keys, which may run either way.
        std::vector<HistoryAlarm> chunk;
        while (row.next()) {
            HistoryAlarm a = alarmFromColumns(row, 1);
            a.rowid = row.value(0).toLongLong();
            chunk.push_back(std::move(a));
        }
        std::sort(chunk.begin(), chunk.end(),
                  [](const HistoryAlarm& l, const HistoryAlarm& r) { return l.rowid < r.rowid; });
        if (end - at > 1 && keys[at] > keys[at + 1]) {
            std::reverse(chunk.begin(), chunk.end());
        }
        std::move(chunk.begin(), chunk.end(), std::back_inserter(out));
    }
    return out;
}

Result<std::vector<HistoryAlarm>> HistoryQuery::find(const HistoryFilter& filter) {
    // First the keys alone, which the indexes hold (no row is read for the many a sort may
    // pass over), then the rows of the keys chosen.
    Result<std::vector<std::int64_t>> chosen =
        keys(filter, HistoryOrder::NewestFirst, std::nullopt, false, filter.max);
    if (!chosen) {
        return Failure{chosen.error()};
    }
    std::reverse(chosen->begin(), chosen->end());
    return rows(*chosen);
}

Result<std::vector<HistoryAlarm>> HistoryQuery::page(const HistoryFilter& filter,
                                                     const HistoryPageRequest& request) {
    const Result<std::vector<std::int64_t>> chosen =
        keys(filter, request.order, request.key, request.before, request.count);
    if (!chosen) {
        return Failure{chosen.error()};
    }
    return rows(*chosen);
}

Result<std::uint64_t> HistoryQuery::count(const HistoryFilter& filter) {
    if (Result<> opened = ensureOpen(); !opened) {
        return Failure{opened.error()};
    }
    const QString connection = QString::fromStdString(m_connection);
    Result<Conditions> c = conditionsOf(filter, codeWalkChoice(connection), nameLookup(connection));
    if (!c) {
        return Failure{c.error()};
    }
    c->addBounds();
    const QString sql = "SELECT count(*) FROM " + c->from + c->whereClause();
    QSqlQuery query(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    query.setForwardOnly(true);
    query.prepare(sql);
    c->bind(query);
    if (!query.exec() || !query.next()) {
        return fail(readFailure(query.lastError()));
    }
    return static_cast<std::uint64_t>(query.value(0).toLongLong());
}

}  // namespace lw
