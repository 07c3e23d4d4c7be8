#pragma once
// Puts alarms into verlauf.db within a transaction of the caller: the live writer, the import of
// AW.dat files and the takeover of the old queue file store an alarm the same way.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "store/history_alarm.h"

namespace lw {

class AlarmInserter {
  public:
    // `markCentral`: each new alarm is also marked for the central history.
    AlarmInserter(const QSqlDatabase& db, bool markCentral);

    // Gives the alarm its key (alarm.rowid) and stores it with its words, unless its id is
    // stored already (`added` false then). False on failure: lastError() says why, and the
    // transaction must be rolled back.
    bool insert(HistoryAlarm& alarm, bool& added);
    const QSqlError& lastError() const { return m_error; }
    // A transaction ended: until the next begins, another writer may take keys, and a
    // rollback may have undone what this one wrote.
    void committed();

  private:
    bool takeKey(HistoryAlarm& alarm);
    bool failed(const QSqlQuery& query);
    // The statement of `key` in `made`, prepared from sql() the first time; nullptr when it
    // cannot be prepared (lastError() says why).
    QSqlQuery* statement(std::map<std::uint32_t, QSqlQuery>& made, std::uint32_t key,
                         const std::function<QString()>& sql);

    QSqlDatabase m_db;
    std::map<std::uint32_t, QSqlQuery> m_inserts;  // by the columns present
    std::map<std::uint32_t, QSqlQuery> m_words;    // by text and name present
    QSqlQuery m_newestKey;
    QSqlQuery m_lastKey;
    QSqlQuery m_name;
    std::set<QString> m_names;  // put into alarm_name by this transaction
    QSqlQuery m_central;
    bool m_markCentral;
    QSqlError m_error;
    // The newest key stored, once asked within the transaction.
    std::optional<std::int64_t> m_newest;
};

}  // namespace lw
