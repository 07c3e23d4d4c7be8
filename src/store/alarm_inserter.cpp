#include "store/alarm_inserter.h"

#include <QStringList>
#include <QVariant>

#include "store/history_database.h"

namespace lw {

namespace {

// The columns of alarmColumns() that the word index holds too.
constexpr std::size_t kCodeColumn = 5;
constexpr std::size_t kTextColumn = 12;
constexpr std::size_t kNameColumn = 13;

// An INSERT of the columns named, each bound.
QString insertSql(const QString& table, const QStringList& columns, const QString& tail = {}) {
    return "INSERT INTO " + table + "(" + columns.join(", ") + ") VALUES (?" +
           QString(",?").repeated(columns.size() - 1) + ")" + tail;
}

}  // namespace

AlarmInserter::AlarmInserter(const QSqlDatabase& db, bool markCentral)
    : m_db(db),
      m_newestKey(db),
      m_lastKey(db),
      m_name(db),
      m_central(db),
      m_markCentral(markCentral) {
    m_newestKey.prepare("SELECT max(rowid) FROM alarm");
    m_name.prepare("INSERT OR IGNORE INTO alarm_name(name) VALUES (?)");
    m_lastKey.prepare("SELECT max(rowid) FROM alarm WHERE rowid BETWEEN ? AND ?");
    if (markCentral) {
        m_central.prepare("INSERT INTO central_pending(alarm_rowid) VALUES (?)");
    }
}

bool AlarmInserter::failed(const QSqlQuery& query) {
    m_error = query.lastError();
    return false;
}

QSqlQuery* AlarmInserter::statement(std::map<std::uint32_t, QSqlQuery>& made, std::uint32_t key,
                                    const std::function<QString()>& sql) {
    auto [at, isNew] = made.try_emplace(key, m_db);
    if (isNew && !at->second.prepare(sql())) {
        m_error = at->second.lastError();
        made.erase(at);
        return nullptr;
    }
    return &at->second;
}

bool AlarmInserter::takeKey(HistoryAlarm& a) {
    // The first free key of the alarm's millisecond; within the transaction no one else can
    // take one. Alarms come in time order: one newer than every key stored takes the first key
    // of its millisecond without asking the store, which is asked for its newest key once.
    const std::int64_t base = timeKey(a.timeMs);
    if (!m_newest) {
        if (!m_newestKey.exec() || !m_newestKey.next()) {
            return failed(m_newestKey);
        }
        m_newest = m_newestKey.value(0).isNull() ? std::numeric_limits<std::int64_t>::min()
                                                 : m_newestKey.value(0).toLongLong();
        m_newestKey.finish();
    }
    if (base > *m_newest) {
        a.rowid = base;
        return true;
    }
    // The newest key in this millisecond: the next one; a millisecond with all its keys taken
    // (only a file made up that way) puts the alarm after the newest one, which is the same.
    if (*m_newest < base + kKeysPerMs) {
        a.rowid = *m_newest + 1;
        return true;
    }
    // An older alarm (an import, a clock set back): its millisecond asked for.
    m_lastKey.addBindValue(QVariant::fromValue<qint64>(base));
    m_lastKey.addBindValue(QVariant::fromValue<qint64>(base + kKeysPerMs - 1));
    if (!m_lastKey.exec()) {
        return failed(m_lastKey);
    }
    a.rowid = base;
    if (m_lastKey.next() && !m_lastKey.value(0).isNull()) {
        a.rowid = m_lastKey.value(0).toLongLong() + 1;
    }
    m_lastKey.finish();
    if (a.rowid >= base + kKeysPerMs) {
        m_lastKey.addBindValue(QVariant::fromValue<qint64>(base));
        m_lastKey.addBindValue(QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()));
        if (!m_lastKey.exec() || !m_lastKey.next()) {
            return failed(m_lastKey);
        }
        a.rowid = m_lastKey.value(0).toLongLong() + 1;
        m_lastKey.finish();
    }
    return true;
}

bool AlarmInserter::insert(HistoryAlarm& alarm, bool& added) {
    if (!takeKey(alarm)) {
        return false;
    }
    // Qt's binding of a value costs more than SQLite's storing of it: a column without a value
    // is left out of the statement (NULL by its default) instead of being bound as NULL. One
    // statement for each set of columns present, a handful in practice.
    const AlarmColumnValues values = alarmColumnValues(alarm);
    std::uint32_t present = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        present |= values[i].isNull() ? 0U : 1U << i;
    }
    QSqlQuery* insert = statement(m_inserts, present, [present] {
        const QStringList all = alarmColumns().split(", ");
        QStringList columns{"rowid"};
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (present & (1U << i)) {
                columns << all[i];
            }
        }
        return insertSql("alarm", columns, " ON CONFLICT(id) DO NOTHING");
    });
    if (insert == nullptr) {
        return false;
    }
    insert->addBindValue(QVariant::fromValue<qint64>(alarm.rowid));
    for (const QVariant& value : values) {
        if (!value.isNull()) {
            insert->addBindValue(value);
        }
    }
    if (!insert->exec()) {
        return failed(*insert);
    }
    // The count of changes is the connection's: read it before the next statement.
    added = insert->numRowsAffected() == 1;
    if (!added) {
        return true;
    }
    m_newest = std::max(*m_newest, alarm.rowid);
    const std::uint32_t wordsPresent =
        (values[kTextColumn].isNull() ? 0U : 1U) | (values[kNameColumn].isNull() ? 0U : 2U);
    QSqlQuery* words = statement(m_words, wordsPresent, [wordsPresent] {
        QStringList columns{"rowid", "code"};
        if (wordsPresent & 1U) {
            columns << "text";
        }
        if (wordsPresent & 2U) {
            columns << "name";
        }
        return insertSql("alarm_fts", columns);
    });
    if (words == nullptr) {
        return false;
    }
    words->addBindValue(QVariant::fromValue<qint64>(alarm.rowid));
    words->addBindValue(values[kCodeColumn]);
    for (const std::size_t column : {kTextColumn, kNameColumn}) {
        if (!values[column].isNull()) {
            words->addBindValue(values[column]);
        }
    }
    if (!words->exec()) {
        return failed(*words);
    }
    // Each name once a transaction: a batch holds few.
    if (const QVariant& name = values[kNameColumn];
        !name.isNull() && m_names.insert(name.toString()).second) {
        m_name.addBindValue(name);
        if (!m_name.exec()) {
            return failed(m_name);
        }
    }
    if (m_markCentral) {
        m_central.addBindValue(QVariant::fromValue<qint64>(alarm.rowid));
        if (!m_central.exec()) {
            return failed(m_central);
        }
    }
    return true;
}

void AlarmInserter::committed() {
    m_newest.reset();
    m_names.clear();
}

}  // namespace lw
