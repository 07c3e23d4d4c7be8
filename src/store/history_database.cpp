#include "store/history_database.h"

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

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS alarm("
    // The key orders the alarms by time: time_ms * 1024 plus a number within the millisecond
    // (timeKey). So the table itself, every index (which ends in it) and the word index run in
    // time order, and "the newest N" of any filter stops after N, imported alarms included.
    " rowid INTEGER PRIMARY KEY,"
    " id TEXT NOT NULL UNIQUE,"
    " time_ms INTEGER NOT NULL,"
    " utc_offset INTEGER NOT NULL,"
    " kind INTEGER NOT NULL,"  // 0 zvei, 1 fms, 2 pocsag
    " channel INTEGER NOT NULL,"
    " code TEXT NOT NULL,"
    " alarm_type TEXT,"
    " fms_status TEXT,"
    " fms_direction TEXT,"
    " fms_tki TEXT,"
    " pocsag_function INTEGER,"
    " pocsag_sub TEXT,"
    " text TEXT,"
    " name TEXT,"
    " status_text TEXT,"
    " lines TEXT,"
    " repeat INTEGER NOT NULL,"
    " shown INTEGER NOT NULL,"
    " raw TEXT)",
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
    // Alarms not yet acknowledged by the broker, in the order they came.
    "CREATE TABLE IF NOT EXISTS outbox("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, alarm_rowid INTEGER, alarm_id TEXT,"
    " topic TEXT NOT NULL, payload BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
};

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

namespace {}  // namespace

const char* const kLastKeySql = "SELECT max(rowid) FROM alarm WHERE rowid BETWEEN ? AND ?";

const char* const kInsertWordsSql =
    "INSERT INTO alarm_fts(rowid, text, name, code) VALUES (?,?,?,?)";

const char* const kInsertAlarmSql =
    "INSERT INTO alarm(rowid, id, time_ms, utc_offset, kind, channel, code, alarm_type,"
    " fms_status, fms_direction, fms_tki, pocsag_function, pocsag_sub, text, name,"
    " status_text, lines, repeat, shown, raw) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
    " ON CONFLICT(id) DO NOTHING";

namespace {

QVariant textOrNull(const std::string& text) {
    return text.empty() ? QVariant() : QVariant(QString::fromStdString(text));
}

}  // namespace

void bindAlarm(QSqlQuery& insert, const HistoryAlarm& a) {
    insert.addBindValue(QVariant::fromValue<qint64>(a.rowid));
    insert.addBindValue(QString::fromStdString(a.id));
    insert.addBindValue(QVariant::fromValue<qint64>(a.timeMs));
    insert.addBindValue(a.utcOffsetMinutes);
    insert.addBindValue(static_cast<int>(a.kind));
    insert.addBindValue(a.channel);
    insert.addBindValue(QString::fromStdString(a.code));
    insert.addBindValue(textOrNull(a.alarmType));
    insert.addBindValue(textOrNull(a.fmsStatus));
    insert.addBindValue(textOrNull(a.fmsDirection));
    insert.addBindValue(textOrNull(a.fmsTki));
    insert.addBindValue(a.kind == AlarmKind::Pocsag && a.pocsagFunction >= 0
                            ? QVariant(a.pocsagFunction)
                            : QVariant());
    insert.addBindValue(textOrNull(a.pocsagSub));
    insert.addBindValue(textOrNull(a.text));
    insert.addBindValue(textOrNull(a.name));
    insert.addBindValue(textOrNull(a.statusText));
    insert.addBindValue(QString::fromStdString(a.lines));
    insert.addBindValue(a.repeat ? 1 : 0);
    insert.addBindValue(a.shown ? 1 : 0);
    insert.addBindValue(QString::fromStdString(a.raw));
}

bool insertAlarm(QSqlQuery& insert, QSqlQuery& words, QSqlQuery& lastKey, HistoryAlarm& a,
                 bool& added) {
    // The first free key of the alarm's millisecond; within the writer's transaction no one
    // else can take it. A millisecond with all its keys taken (only a file made up that way)
    // puts the alarm after the newest one.
    const std::int64_t base = timeKey(a.timeMs);
    a.rowid = base;
    lastKey.addBindValue(QVariant::fromValue<qint64>(base));
    lastKey.addBindValue(QVariant::fromValue<qint64>(base + kKeysPerMs - 1));
    if (!lastKey.exec()) {
        return false;
    }
    if (lastKey.next() && !lastKey.value(0).isNull()) {
        a.rowid = lastKey.value(0).toLongLong() + 1;
    }
    lastKey.finish();
    if (a.rowid >= base + kKeysPerMs) {
        lastKey.addBindValue(QVariant::fromValue<qint64>(base));
        lastKey.addBindValue(QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()));
        if (!lastKey.exec() || !lastKey.next()) {
            return false;
        }
        a.rowid = lastKey.value(0).toLongLong() + 1;
        lastKey.finish();
    }
    bindAlarm(insert, a);
    if (!insert.exec()) {
        return false;
    }
    // The count of changes is the connection's: read it before the next statement.
    added = insert.numRowsAffected() == 1;
    if (!added) {
        return true;
    }
    words.addBindValue(insert.lastInsertId());
    words.addBindValue(textOrNull(a.text));
    words.addBindValue(textOrNull(a.name));
    words.addBindValue(QString::fromStdString(a.code));
    return words.exec();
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

bool execSql(QSqlDatabase& db, const QString& sql, std::string& reason, HistoryFault& fault) {
    QSqlQuery query(db);
    if (query.exec(sql)) {
        return true;
    }
    reason = reasonOf(query.lastError());
    fault = faultOf(query.lastError());
    return false;
}

HistoryOpen openHistory(const QString& path, const QString& connection, bool writable) {
    HistoryOpen result;
    if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
        result.fault = HistoryFault::Unavailable;
        result.reason = "der SQLite-Treiber von Qt fehlt (Paket libqt6sql6-sqlite installieren)";
        return result;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        result.fault = HistoryFault::Damaged;
        result.reason = "an seiner Stelle liegt ein Ordner";
        return result;
    }
    // A FIFO, device or socket is never opened: reading one may wait for ever. The journal
    // beside the file likewise.
    for (const QString& file : {path, path + "-wal"}) {
        const FileKind kind = fileKindAt(file.toStdString());
        if (kind == FileKind::NotRegular && !QFileInfo(file).isDir()) {
            result.fault = HistoryFault::Unavailable;
            result.reason = notRegularFileText(QFileInfo(file).fileName().toStdString());
            return result;
        }
    }
    if (!writable && !info.exists()) {
        result.fault = HistoryFault::Unavailable;
        result.reason = "die Datei gibt es nicht";
        return result;
    }
    result.db = QSqlDatabase::addDatabase("QSQLITE", connection);
    result.db.setDatabaseName(path);
    // Waits up to a second for another program's write instead of failing at once.
    result.db.setConnectOptions(writable ? "QSQLITE_BUSY_TIMEOUT=1000"
                                         : "QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY");
    if (!result.db.open()) {
        result.reason = reasonOf(result.db.lastError());
        result.fault = faultOf(result.db.lastError());
        return result;
    }
    std::string& reason = result.reason;
    HistoryFault& fault = result.fault;
    const auto fail = [&result] {
        result.db.close();
        return result;
    };
    // Reading the schema is where a file that is no database shows.
    QSqlQuery version(result.db);
    if (!version.exec("PRAGMA user_version") || !version.next()) {
        reason = reasonOf(version.lastError());
        fault = faultOf(version.lastError());
        return fail();
    }
    const int stored = version.value(0).toInt();
    version.finish();
    if (!writable) {
        if (stored > kHistorySchemaVersion) {
            fault = HistoryFault::Unavailable;
            reason = "sie stammt von einer neueren Version des Programms";
            return fail();
        }
        return result;
    }
    if (!execSql(result.db, "PRAGMA journal_mode=WAL", reason, fault) ||
        !execSql(result.db, "PRAGMA synchronous=NORMAL", reason, fault) ||
        // A batch touches pages of four indexes and the word index: with room for them the
        // transaction is not spilled to the journal half-way.
        !execSql(result.db, "PRAGMA cache_size=-16384", reason, fault) ||
        !execSql(result.db, "PRAGMA wal_autocheckpoint=8192", reason, fault)) {
        return fail();
    }
    if (stored > kHistorySchemaVersion) {
        fault = HistoryFault::Unavailable;
        reason = "sie stammt von einer neueren Version des Programms";
        return fail();
    }
    if (stored < kHistorySchemaVersion) {
        if (!execSql(result.db, "BEGIN", reason, fault)) {
            return fail();
        }
        for (const char* statement : kSchema) {
            if (!execSql(result.db, statement, reason, fault)) {
                if (reason.find("fts5") != std::string::npos) {
                    fault = HistoryFault::Unavailable;
                    reason =
                        "das SQLite dieses Systems kann keine Volltextsuche (FTS5) - eine "
                        "SQLite-Bibliothek mit FTS5 installieren";
                }
                std::string ignored;
                HistoryFault ignoredFault = HistoryFault::None;
                execSql(result.db, "ROLLBACK", ignored, ignoredFault);
                return fail();
            }
        }
        if (!execSql(result.db, QString("PRAGMA user_version=%1").arg(kHistorySchemaVersion),
                     reason, fault) ||
            !execSql(result.db, "COMMIT", reason, fault)) {
            return fail();
        }
    }
    return result;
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
