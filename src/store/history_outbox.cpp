#include "store/history_outbox.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

#include "store/history_database.h"

namespace lw {

namespace {

QString connectionName() {
    static std::atomic<int> serial{0};
    return QString("lw_history_outbox_%1").arg(++serial);
}

}  // namespace

HistoryOutbox::HistoryOutbox(std::string folder)
    : m_path(QDir(QString::fromStdString(folder)).filePath(kHistoryFileName).toStdString()),
      m_connection(connectionName().toStdString()) {}

HistoryOutbox::~HistoryOutbox() {
    if (m_open) {
        closeHistory(QString::fromStdString(m_connection));
    }
}

Result<> HistoryOutbox::open() {
    if (m_open) {
        return {};
    }
    const Result<QSqlDatabase, HistoryFailure> opened =
        openHistory(QString::fromStdString(m_path), QString::fromStdString(m_connection), true);
    if (!opened) {
        const std::string reason = opened.error().reason;
        closeHistory(QString::fromStdString(m_connection));
        return fail("Verlauf " + m_path + " kann nicht gelesen werden: " + reason);
    }
    m_open = true;
    m_handedUpTo = 0;
    return {};
}

Result<> HistoryOutbox::run(QSqlQuery& query) {
    if (query.exec()) {
        return {};
    }
    return fail("Verlauf " + m_path +
                " kann nicht geschrieben werden: " + reasonOf(query.lastError()));
}

std::optional<HistoryOutbox::Message> HistoryOutbox::takeNext() {
    if (!open()) {
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    q.prepare("SELECT seq, topic, payload FROM outbox WHERE seq > ? ORDER BY seq LIMIT 1");
    q.addBindValue(QVariant::fromValue<qulonglong>(m_handedUpTo));
    if (!q.exec() || !q.next()) {
        return std::nullopt;
    }
    Message m;
    m.seq = q.value(0).toULongLong();
    m.topic = q.value(1).toString().toStdString();
    m.payload = q.value(2).toByteArray().toStdString();
    m_handedUpTo = m.seq;
    return m;
}

Result<> HistoryOutbox::acknowledge(std::uint64_t seq) {
    if (Result<> opened = open(); !opened) {
        return opened;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    q.prepare("DELETE FROM outbox WHERE seq = ?");
    q.addBindValue(QVariant::fromValue<qulonglong>(seq));
    return run(q);
}

std::size_t HistoryOutbox::pending() {
    if (!open()) {
        return 0;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    return q.exec("SELECT count(*) FROM outbox") && q.next() ? q.value(0).toULongLong() : 0;
}

std::uint64_t HistoryOutbox::dropped() {
    if (!open()) {
        return 0;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    return q.exec("SELECT value FROM meta WHERE key = 'outbox_dropped'") && q.next()
               ? q.value(0).toULongLong()
               : 0;
}

Result<> HistoryOutbox::resetDropped() {
    if (Result<> opened = open(); !opened) {
        return opened;
    }
    QSqlQuery q(QSqlDatabase::database(QString::fromStdString(m_connection), false));
    q.prepare("DELETE FROM meta WHERE key = 'outbox_dropped'");
    return run(q);
}

}  // namespace lw
