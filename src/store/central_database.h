#pragma once
// The central history in PostgreSQL, which several stations write to: connecting (Qt SQL's
// QPSQL driver), its table, and what a failure means. Every connection belongs to the thread
// that opened it.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/history_alarm.h"

namespace lw {

// Where the central history is; the password never leaves memory.
struct CentralServer {
    std::string host;
    int port = 5432;
    std::string user;
    std::string database;
    std::string sslMode;  // libpq's; empty: its default
    std::string password;
    std::string station;  // marks the rows this station writes

    // "postgresql://benutzer@host:port/datenbank", for messages: never the password.
    std::string shown() const;
};

// Opens a connection named `connection`; `createTable`: makes the table and its indexes when
// missing. Fails with a German reason; the connection is then removed again.
Result<QSqlDatabase> openCentral(const CentralServer& server, const QString& connection,
                                 bool createTable);

// The cause in German where it is known (login refused, server away), else the server's text.
std::string centralReasonOf(const QSqlError& error);

// Inserts the alarms in one statement; an id the table has already is left as it is, so that
// a batch sent twice is stored once. `added`: the rows that were new. False on failure, with
// the error.
bool insertCentral(QSqlDatabase& db, const std::vector<HistoryAlarm>& alarms,
                   const std::string& station, std::size_t& added, QSqlError& error);

}  // namespace lw
