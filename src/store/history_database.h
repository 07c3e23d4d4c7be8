#pragma once
// The history store's file verlauf.db: opening a connection, the schema, and what a failure
// means. SQLite through Qt SQL; every connection belongs to the thread that opened it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <string>

#include "core/result.h"

namespace lw {

inline constexpr const char* kHistoryFileName = "verlauf.db";
// Raised when the schema changes; an older file is brought up to date on opening (every
// statement of the schema is IF NOT EXISTS). 2: central_pending; 3: alarm_name.
inline constexpr int kHistorySchemaVersion = 3;

enum class HistoryFault { Unavailable, Damaged };

// Why the store failed: a damaged file is set aside by the writer, anything else is retried.
struct HistoryFailure {
    HistoryFault fault = HistoryFault::Unavailable;
    std::string reason;  // German, for the messages
};

// Opens `path` under the connection name `connection` (unique per thread). `writable`: makes
// the file and the schema, WAL journal; otherwise read-only, and a missing file is a fault.
// On failure the connection is closed but still named: closeHistory() removes it.
// `busyMilliseconds`: how long a write waits for another program's before it fails; the live
// writer keeps it short (what it cannot write waits in memory and is tried again), a person's
// import waits longer for the running client.
Result<QSqlDatabase, HistoryFailure> openHistory(const QString& path, const QString& connection,
                                                 bool writable, int busyMilliseconds = 1000);

// Closes and removes the connection.
void closeHistory(const QString& connection);

// The cause in German where SQLite's code names it, else SQLite's own text.
std::string reasonOf(const QSqlError& error);

// Damaged: SQLite says the file is no database or its contents are malformed.
HistoryFault faultOf(const QSqlError& error);
// Both of the above.
HistoryFailure failureOf(const QSqlError& error);

struct HistoryAlarm;

// The key of an alarm orders by time: milliseconds since 1970 times kKeysPerMs, plus the
// number of the alarm within its millisecond.
inline constexpr std::int64_t kKeysPerMs = 1024;
inline constexpr std::int64_t timeKey(std::int64_t timeMs) {
    return timeMs * kKeysPerMs;
}

// The columns of an alarm's row, in the order alarmFromColumns reads them, each after
// "`table`." when one is given. The same in verlauf.db and the central database.
QString alarmColumns(const QString& table = {});
// The same columns with their types, for CREATE TABLE in verlauf.db or (`central`) in the
// central database.
QString alarmColumnDefinitions(bool central);
// An alarm's values for the columns of alarmColumns(), in their order; a null QVariant for
// a column without a value.
inline constexpr std::size_t kAlarmColumnCount = 19;
using AlarmColumnValues = std::array<QVariant, kAlarmColumnCount>;
AlarmColumnValues alarmColumnValues(const HistoryAlarm& alarm);
// Binds them.
void bindAlarmColumns(QSqlQuery& query, const HistoryAlarm& alarm);

// An alarm from the columns of alarmColumns() of a row (in verlauf.db or the central
// database), the first at `first`.
HistoryAlarm alarmFromColumns(const QSqlQuery& q, int first);

// Begins a transaction that writes: the store's lock is taken at once (waiting, as for every
// statement, up to a second for another program's write), so that what it reads stays true
// until its commit and its first write never fails on a write made meanwhile. False on
// failure, with the error in db.lastError() or `error`.
bool beginWrite(QSqlDatabase& db, QSqlError& error);

// Runs a statement without results.
Result<void, HistoryFailure> execSql(QSqlDatabase& db, const QString& sql);

}  // namespace lw
