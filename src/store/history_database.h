#pragma once
// The history store's file verlauf.db: opening a connection, the schema, and what a failure
// means. SQLite through Qt SQL; every connection belongs to the thread that opened it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <cstdint>
#include <string>

#include "core/result.h"

namespace lw {

inline constexpr const char* kHistoryFileName = "verlauf.db";
// Raised when the schema changes; an older file is brought up to date on opening (every
// statement of the schema is IF NOT EXISTS). 2: central_pending.
inline constexpr int kHistorySchemaVersion = 2;

enum class HistoryFault { Unavailable, Damaged };

// Why the store failed: a damaged file is set aside by the writer, anything else is retried.
struct HistoryFailure {
    HistoryFault fault = HistoryFault::Unavailable;
    std::string reason;  // German, for the messages
};

// Opens `path` under the connection name `connection` (unique per thread). `writable`: makes
// the file and the schema, WAL journal; otherwise read-only, and a missing file is a fault.
// On failure the connection is closed but still named: closeHistory() removes it.
Result<QSqlDatabase, HistoryFailure> openHistory(const QString& path, const QString& connection,
                                                 bool writable);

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

// INSERT OR IGNORE of one alarm (by its id); bind with bindAlarm.
extern const char* const kInsertAlarmSql;
void bindAlarm(QSqlQuery& insert, const HistoryAlarm& alarm);
// The row's words for the word index, and the last key taken in a millisecond; prepared with
// these, bound by insertAlarm.
extern const char* const kInsertWordsSql;
extern const char* const kLastKeySql;
// Gives the alarm its key and inserts it and, when it is new (`added`; an id already stored is
// not), its words. False on failure: the error is in the query that failed.
bool insertAlarm(QSqlQuery& insert, QSqlQuery& words, QSqlQuery& lastKey, HistoryAlarm& alarm,
                 bool& added);

// An alarm from the columns id, time_ms, utc_offset, kind, channel, code, alarm_type, fms_status,
// fms_direction, fms_tki, pocsag_function, pocsag_sub, text, name, status_text, lines, repeat,
// shown, raw of a row (in verlauf.db or the central database), the first at `first`.
HistoryAlarm alarmFromColumns(const QSqlQuery& q, int first);

// Runs a statement without results.
Result<void, HistoryFailure> execSql(QSqlDatabase& db, const QString& sql);

}  // namespace lw
