#pragma once
// The outbox of verlauf.db: the alarms the broker has not acknowledged yet, in the order they
// came. The writer puts each in with its alarm, in one transaction, hands them out and deletes
// what the broker acknowledged, all on its own thread and connection.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdint>
#include <string>
#include <vector>

namespace lw {

// What goes to the broker for one alarm.
struct OutboxMessage {
    std::string topic;
    std::string payload;
};

struct OutboxEntry {
    std::uint64_t seq = 0;  // for the acknowledgement; grows with each message
    OutboxMessage message;
};

// The statements on one connection, prepared once. Each returns false on failure, the error
// in lastError().
class OutboxTable {
  public:
    explicit OutboxTable(const QSqlDatabase& db);

    bool add(const QVariant& alarmRowid, const std::string& alarmId, const OutboxMessage& message);
    // Up to `count` messages after `seq`, oldest first.
    bool after(std::uint64_t seq, std::size_t count, std::vector<OutboxEntry>& out);
    // `removed`: whether the message was still there.
    bool remove(std::uint64_t seq, bool& removed);
    bool rows(std::size_t& count);
    // Drops the oldest `count` and adds them to the dropped count kept across restarts.
    bool dropOldest(std::size_t count);
    bool dropped(std::uint64_t& count);
    bool resetDropped();

    QSqlError lastError() const { return m_error; }

  private:
    bool run(QSqlQuery& query);

    QSqlDatabase m_db;
    QSqlQuery m_add;
    QSqlQuery m_after;
    QSqlQuery m_remove;
    QSqlError m_error;
};

}  // namespace lw
