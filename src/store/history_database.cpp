#include "store/history_database.h"

#include <algorithm>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <limits>

#include "core/regular_file.h"
#include "store/history_alarm.h"

namespace lw {

namespace {

// SQLite's result codes for a file that is not, or no longer, a sound database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

// The columns of an alarm, with their types in verlauf.db and in the central database.
struct AlarmColumn {
    const char* name;
    const char* local;
    const char* central;
};
constexpr AlarmColumn kAlarmColumnTable[] = {
    {"id", "TEXT NOT NULL UNIQUE", "TEXT PRIMARY KEY"},
    {"time_ms", "INTEGER NOT NULL", "BIGINT NOT NULL"},
    {"utc_offset", "INTEGER NOT NULL", "INTEGER NOT NULL"},
    {"kind", "INTEGER NOT NULL", "SMALLINT NOT NULL"},  // 0 zvei, 1 fms, 2 pocsag, 3 probe
    {"channel", "INTEGER NOT NULL", "INTEGER NOT NULL"},
    {"code", "TEXT NOT NULL", "TEXT NOT NULL"},
    {"alarm_type", "TEXT", "TEXT"},
    {"fms_status", "TEXT", "TEXT"},
    {"fms_direction", "TEXT", "TEXT"},
    {"fms_tki", "TEXT", "TEXT"},
    {"pocsag_function", "INTEGER", "INTEGER"},
    {"pocsag_sub", "TEXT", "TEXT"},
    {"text", "TEXT", "TEXT"},
    {"name", "TEXT", "TEXT"},
    {"status_text", "TEXT", "TEXT"},
    {"lines", "TEXT", "TEXT"},
    {"repeat", "INTEGER NOT NULL", "BOOLEAN NOT NULL"},
    {"shown", "INTEGER NOT NULL", "BOOLEAN NOT NULL"},
    {"raw", "TEXT", "TEXT"},
};
static_assert(std::size(kAlarmColumnTable) == kAlarmColumnCount);

QStringList schema() {
    return {
        // The key orders the alarms by time: time_ms * 1024 plus a number within the
        // millisecond (timeKey). So the table itself, every index (which ends in it) and the
        // word index run in time order, and "the newest N" of any filter stops after N,
        // imported alarms included.
        "CREATE TABLE IF NOT EXISTS alarm(rowid INTEGER PRIMARY KEY, " +
            alarmColumnDefinitions(false) + ")",
        // Kind and time, code and time: the key is the time. The kind with the code, so that a
        // pattern's condition is decided in the index alone.
        "CREATE INDEX IF NOT EXISTS alarm_kind ON alarm(kind)",
        "CREATE INDEX IF NOT EXISTS alarm_code_kind ON alarm(code, kind)",
        "CREATE TABLE IF NOT EXISTS event("
        " rowid INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL,"
        " kind TEXT NOT NULL, text TEXT)",
        "CREATE INDEX IF NOT EXISTS event_time ON event(time_ms)",
        // The words of text, name and code; the alarm table holds the texts themselves. Without
        // content of its own: the writer adds a row's words in the insert's transaction (a trigger
        // on insert makes a batch several times slower), and a delete hands the same values back.
        // No sizes of the rows' texts (columnsize=0): they serve only ranking, which is not used.
        "CREATE VIRTUAL TABLE IF NOT EXISTS alarm_fts USING fts5(text, name, code, content='',"
        " columnsize=0, tokenize='unicode61 remove_diacritics 2')",
        "CREATE TRIGGER IF NOT EXISTS alarm_fts_delete AFTER DELETE ON alarm BEGIN"
        " INSERT INTO alarm_fts(alarm_fts, rowid, text, name, code) VALUES ('delete', old.rowid,"
        " old.text, old.name, old.code); END",
        // Every name an alarm was stored with: a part of a name is looked up here, and the alarms
        // of the few names that have it are found through the word index instead of row by row.
        "CREATE TABLE IF NOT EXISTS alarm_name(name TEXT PRIMARY KEY) WITHOUT ROWID",
        // Alarms not yet acknowledged by the broker, in the order they came.
        "CREATE TABLE IF NOT EXISTS outbox("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, alarm_rowid INTEGER, alarm_id TEXT,"
        " topic TEXT NOT NULL, payload BLOB NOT NULL)",
        "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
        // Alarms the central database does not have yet, in the order they came (central_sync.h).
        "CREATE TABLE IF NOT EXISTS central_pending("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, alarm_rowid INTEGER NOT NULL)",
    };
}

}  // namespace

std::string reasonOf(const QSqlError& error) {
    bool ok = false;
    switch (error.nativeErrorCode().toInt(&ok) & 0xFF) {
        case 3:  // SQLITE_PERM
        case 8:  // SQLITE_READONLY
            return "keine Schreibrechte (Ordner oder Datei schreibgeschützt)";
        case 10:  // SQLITE_IOERR
            return "Ein-/Ausgabefehler beim Zugriff auf die Datei";
        case 11:  // SQLITE_CORRUPT
            return "der Inhalt ist beschädigt";
        case 13:  // SQLITE_FULL
            return "die Platte ist voll";
        case 14:  // SQLITE_CANTOPEN
            return "die Datei kann nicht geöffnet oder angelegt werden";
        case 26:  // SQLITE_NOTADB
            return "die Datei ist keine Datenbank";
        default:
            break;
    }
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.toStdString();
}

namespace {

QVariant textOrNull(const std::string& text) {
    return text.empty() ? QVariant() : QVariant(QString::fromStdString(text));
}

}  // namespace

AlarmColumnValues alarmColumnValues(const HistoryAlarm& a) {
    return {QString::fromStdString(a.id),
            QVariant::fromValue<qint64>(a.timeMs),
            a.utcOffsetMinutes,
            static_cast<int>(a.kind),
            a.channel,
            QString::fromStdString(a.code),
            textOrNull(a.alarmType),
            textOrNull(a.fmsStatus),
            textOrNull(a.fmsDirection),
            textOrNull(a.fmsTki),
            a.kind == AlarmKind::Pocsag && a.pocsagFunction >= 0 ? QVariant(a.pocsagFunction)
                                                                 : QVariant(),
            textOrNull(a.pocsagSub),
            textOrNull(a.text),
            textOrNull(a.name),
            textOrNull(a.statusText),
            QString::fromStdString(a.lines),
            a.repeat,
            a.shown,
            QString::fromStdString(a.raw)};
}

void bindAlarmColumns(QSqlQuery& insert, const HistoryAlarm& a) {
    for (const QVariant& value : alarmColumnValues(a)) {
        insert.addBindValue(value);
    }
}

QString alarmColumns(const QString& table) {
    QStringList columns;
    for (const AlarmColumn& column : kAlarmColumnTable) {
        columns << (table.isEmpty() ? QString(column.name) : table + "." + column.name);
    }
    return columns.join(", ");
}

QString alarmColumnDefinitions(bool central) {
    QStringList columns;
    for (const AlarmColumn& column : kAlarmColumnTable) {
        columns << QString(column.name) + " " + (central ? column.central : column.local);
    }
    return columns.join(", ");
}
bool beginWrite(QSqlDatabase& db, QSqlError& error) {
    QSqlQuery begin(db);
    if (!begin.exec("BEGIN IMMEDIATE")) {
        error = begin.lastError();
        return false;
    }
    return true;
}

HistoryFault faultOf(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (ok && (code == kSqliteCorrupt || code == kSqliteNotADb)) {
        return HistoryFault::Damaged;
    }
    const QString text = error.databaseText();
    if (text.contains("malformed") || text.contains("not a database")) {
        return HistoryFault::Damaged;
    }
    return HistoryFault::Unavailable;
}

HistoryFailure failureOf(const QSqlError& error) {
    return {faultOf(error), reasonOf(error)};
}

Result<void, HistoryFailure> execSql(QSqlDatabase& db, const QString& sql) {
    QSqlQuery query(db);
    if (query.exec(sql)) {
        return {};
    }
    return Failure{failureOf(query.lastError())};
}

Result<QSqlDatabase, HistoryFailure> openHistory(const QString& path, const QString& connection,
                                                 bool writable, int busyMilliseconds) {
    using Fault = HistoryFault;
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        return Failure{HistoryFailure{
            Fault::Unavailable,
            "der SQLite-Treiber von Qt fehlt (Paket libqt6sql6-sqlite installieren)"}};
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        return Failure{HistoryFailure{Fault::Damaged, "an seiner Stelle liegt ein Ordner"}};
    }
    // A FIFO, device or socket is never opened: reading one may wait for ever. The journal
    // beside the file likewise.
    for (const QString& file : {path, path + "-wal"}) {
        const FileKind kind = fileKindAt(file.toStdString());
        if (kind == FileKind::NotRegular && !QFileInfo(file).isDir()) {
            return Failure{HistoryFailure{
                Fault::Unavailable, notRegularFileText(QFileInfo(file).fileName().toStdString())}};
        }
    }
    if (!writable && !info.exists()) {
        return Failure{HistoryFailure{Fault::Unavailable, "die Datei gibt es nicht"}};
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(path);
    // Waits for another program's write instead of failing at once.
    const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMilliseconds);
    db.setConnectOptions(writable ? busy : busy + QStringLiteral(";QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        return Failure{failureOf(db.lastError())};
    }
    const auto failed = [&db](HistoryFailure failure) -> Result<QSqlDatabase, HistoryFailure> {
        db.close();
        return Failure{std::move(failure)};
    };
    const HistoryFailure newer{Fault::Unavailable,
                               "sie stammt von einer neueren Version des Programms"};
    // Reading the schema is where a file that is no database shows.
    QSqlQuery version(db);
    if (!version.exec("PRAGMA user_version") || !version.next()) {
        return failed(failureOf(version.lastError()));
    }
    const int stored = version.value(0).toInt();
    version.finish();
    if (!writable) {
        if (stored > kHistorySchemaVersion) {
            return failed(newer);
        }
        return db;
    }
    // A batch touches pages of four indexes and the word index: with the cache room for them
    // the transaction is not spilled to the journal half-way.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                               "PRAGMA cache_size=-16384", "PRAGMA wal_autocheckpoint=8192"}) {
        if (Result<void, HistoryFailure> done = execSql(db, pragma); !done) {
            return failed(done.error());
        }
    }
    if (stored > kHistorySchemaVersion) {
        return failed(newer);
    }
    if (stored < kHistorySchemaVersion) {
        if (Result<void, HistoryFailure> begun = execSql(db, "BEGIN"); !begun) {
            return failed(begun.error());
        }
        for (const QString& statement : schema()) {
            if (Result<void, HistoryFailure> done = execSql(db, statement); !done) {
                HistoryFailure failure = done.error();
                if (failure.reason.find("fts5") != std::string::npos) {
                    failure = {Fault::Unavailable,
                               "das SQLite dieses Systems kann keine Volltextsuche (FTS5) - eine "
                               "SQLite-Bibliothek mit FTS5 installieren"};
                }
                (void)execSql(db, "ROLLBACK");
                return failed(failure);
            }
        }
        // The names of a store from before their table.
        if (stored < 3) {
            if (Result<void, HistoryFailure> done =
                    execSql(db,
                            "INSERT OR IGNORE INTO alarm_name SELECT DISTINCT name FROM alarm"
                            " WHERE name IS NOT NULL");
                !done) {
                (void)execSql(db, "ROLLBACK");
                return failed(done.error());
            }
        }
        for (const QString& statement :
             {QString("PRAGMA user_version=%1").arg(kHistorySchemaVersion), QString("COMMIT")}) {
            if (Result<void, HistoryFailure> done = execSql(db, statement); !done) {
                return failed(done.error());
            }
        }
    }
    return db;
}

HistoryAlarm alarmFromColumns(const QSqlQuery& q, int first) {
    HistoryAlarm a;
    int i = first;
    a.id = q.value(i++).toString().toStdString();
    a.timeMs = q.value(i++).toLongLong();
    a.utcOffsetMinutes = q.value(i++).toInt();
    // Only a damaged row holds another number: it is read as one of the kinds there are.
    a.kind = static_cast<AlarmKind>(
        std::clamp(q.value(i++).toInt(), 0, static_cast<int>(AlarmKind::Probe)));
    a.channel = q.value(i++).toInt();
    a.code = q.value(i++).toString().toStdString();
    a.alarmType = q.value(i++).toString().toStdString();
    a.fmsStatus = q.value(i++).toString().toStdString();
    a.fmsDirection = q.value(i++).toString().toStdString();
    a.fmsTki = q.value(i++).toString().toStdString();
    a.pocsagFunction = q.value(i).isNull() ? -1 : q.value(i).toInt();
    ++i;
    a.pocsagSub = q.value(i++).toString().toStdString();
    a.text = q.value(i++).toString().toStdString();
    a.name = q.value(i++).toString().toStdString();
    a.statusText = q.value(i++).toString().toStdString();
    a.lines = q.value(i++).toString().toStdString();
    // 0/1 in SQLite, true/false in PostgreSQL.
    a.repeat = q.value(i++).toBool();
    a.shown = q.value(i++).toBool();
    a.raw = q.value(i++).toString().toStdString();
    return a;
}

void closeHistory(const QString& connection) {
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

}  // namespace lw
