/*
 * Keeps the queue of broker messages in the table outbox, ordered by seq, and a running count of
 * dropped ones in the table meta. Messages enter with add, are read in batches with after and
 * leave through remove or dropOldest. No method begins a transaction, so the caller decides what
 * is committed together.
 */
#include "store/history_outbox.h"

#include <QSqlError>
#include <QVariant>

namespace lw {

// SQLite compiles a statement against the schema, so the tables must exist on this connection
// before the object is made.
OutboxTable::OutboxTable(const QSqlDatabase& db) : m_db(db), m_add(db), m_after(db), m_remove(db) {
    m_add.prepare("INSERT INTO outbox(alarm_rowid, alarm_id, topic, payload) VALUES (?,?,?,?)");
    m_after.prepare("SELECT seq, topic, payload FROM outbox WHERE seq > ? ORDER BY seq LIMIT ?");
    m_remove.prepare("DELETE FROM outbox WHERE seq = ?");
}

// A success leaves the earlier error standing, so lastError() means something only right after a
// false.
bool OutboxTable::run(QSqlQuery& query) {
    if (query.exec()) {
        return true;
    }
    m_error = query.lastError();
    return false;
}

// The payload is bound as bytes and comes back from after() unchanged; seq is left to the
// database.
bool OutboxTable::add(const QVariant& alarmRowid, const std::string& alarmId,
                      const OutboxMessage& message) {
    m_add.addBindValue(alarmRowid);
    m_add.addBindValue(QString::fromStdString(alarmId));
    m_add.addBindValue(QString::fromStdString(message.topic));
    m_add.addBindValue(QByteArray::fromStdString(message.payload));
    return run(m_add);
}

// `seq` itself is excluded, so the last entry's seq asks for the next batch: of 3, 5 and 8,
// after(3, 2) gives 5 and 8. Entries are appended to `out`, which is not cleared.
bool OutboxTable::after(std::uint64_t seq, std::size_t count, std::vector<OutboxEntry>& out) {
    m_after.addBindValue(QVariant::fromValue<qulonglong>(seq));
    m_after.addBindValue(QVariant::fromValue<qulonglong>(count));
    if (!run(m_after)) {
        return false;
    }
    while (m_after.next()) {
        OutboxEntry entry;
        entry.seq = m_after.value(0).toULongLong();
        entry.message.topic = m_after.value(1).toString().toStdString();
        entry.message.payload = m_after.value(2).toByteArray().toStdString();
        out.push_back(std::move(entry));
    }
    // Resets the statement, so that a batch cut off by the limit leaves no read open on the
    // connection.
    m_after.finish();
    return true;
}

// A message already gone is no failure: the result is true and `removed` false.
bool OutboxTable::remove(std::uint64_t seq, bool& removed) {
    m_remove.addBindValue(QVariant::fromValue<qulonglong>(seq));
    if (!run(m_remove)) {
        return false;
    }
    removed = m_remove.numRowsAffected() > 0;
    return true;
}

bool OutboxTable::rows(std::size_t& count) {
    QSqlQuery q(m_db);
    if (!q.exec("SELECT count(*) FROM outbox") || !q.next()) {
        m_error = q.lastError();
        return false;
    }
    count = q.value(0).toULongLong();
    return true;
}

// `count` is added as given, not as rows deleted, so it must not exceed rows(). A transaction of
// the caller's makes both statements stand or fall together.
bool OutboxTable::dropOldest(std::size_t count) {
    QSqlQuery drop(m_db);
    drop.prepare("DELETE FROM outbox WHERE seq IN (SELECT seq FROM outbox ORDER BY seq LIMIT ?)");
    drop.addBindValue(QVariant::fromValue<qulonglong>(count));
    QSqlQuery counted(m_db);
    // The first drop creates the row, later ones add to it: 5 and then 3 give 8.
    counted.prepare(
        "INSERT INTO meta(key, value) VALUES ('outbox_dropped', ?) ON CONFLICT(key)"
        " DO UPDATE SET value = value + excluded.value");
    counted.addBindValue(QVariant::fromValue<qulonglong>(count));
    return run(drop) && run(counted);
}

bool OutboxTable::dropped(std::uint64_t& count) {
    QSqlQuery q(m_db);
    if (!q.exec("SELECT value FROM meta WHERE key = 'outbox_dropped'")) {
        m_error = q.lastError();
        return false;
    }
    // No row means that nothing was dropped since the last reset.
    count = q.next() ? q.value(0).toULongLong() : 0;
    return true;
}

bool OutboxTable::resetDropped() {
    QSqlQuery q(m_db);
    q.prepare("DELETE FROM meta WHERE key = 'outbox_dropped'");
    return run(q);
}

}  // namespace lw
