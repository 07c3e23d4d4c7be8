/*
 * Connects to the PostgreSQL history, creates its table on request and writes batches of alarms to
 * it. openCentral registers a named Qt connection and, with createTable, runs schema() in one
 * transaction. insertCentral then works on an open connection with a single multi-row statement
 * and leaves commit and rollback to its caller. openCentral words its own failures through
 * centralReasonOf, while insertCentral hands back the raw QSqlError for the caller to translate.
 */
#include "store/central_database.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "store/history_database.h"

namespace lw {

namespace {

// Stations that start at the same moment must not both create the table: the second would fail
// on the type the first just made. A lock of the transaction (a number of our own) orders them.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7627315)";

// The table has to come first, since the indexes name it. IF NOT EXISTS lets the list run at every
// start, but it also means that a changed column definition does not alter a table that is already
// there.
QStringList schema() {
    return {
        "CREATE TABLE IF NOT EXISTS leitwerk_alarm(station TEXT NOT NULL, " +
            alarmColumnDefinitions(true) + ")",
        "CREATE INDEX IF NOT EXISTS leitwerk_alarm_time_id ON leitwerk_alarm(time_ms, id)",
        "CREATE INDEX IF NOT EXISTS leitwerk_alarm_code ON leitwerk_alarm(code, kind, time_ms)",
    };
}

// The station and the alarm's columns.
constexpr std::size_t kColumns = kAlarmColumnCount + 1;

// Gives each row its own group of kColumns placeholders: two rows end in "VALUES
// (?,?,...),(?,?,...)". `rows` must be at least 1, as VALUES with nothing after it is no valid
// SQL.
QString insertSql(std::size_t rows) {
    QString sql = "INSERT INTO leitwerk_alarm(station, " + alarmColumns() + ") VALUES ";
    QString row = "(";
    for (std::size_t i = 0; i < kColumns; ++i) {
        row += i == 0 ? "?" : ",?";
    }
    row += ")";
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            sql += ',';
        }
        sql += row;
    }
    // PostgreSQL accepts this clause only with a unique index or key on id alone; schema() adds
    // none itself, so the column definitions have to bring it.
    return sql + " ON CONFLICT (id) DO NOTHING";
}

}  // namespace

std::string CentralServer::shown() const {
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

// Tests run from login to network to missing database, and the first match wins. Texts are
// searched besides the SQLSTATE because a failure while connecting may carry no code.
std::string centralReasonOf(const QSqlError& error) {
    // The server's own words are preferred to text(), which mixes in the driver's; simplified()
    // folds line breaks so that the message fits on one line.
    const QString text =
        (error.databaseText().isEmpty() ? error.text() : error.databaseText()).simplified();
    const QString code = error.nativeErrorCode();
    if (code == "28P01" || code == "28000" || text.contains("password authentication failed") ||
        text.contains("no password supplied") || text.contains("no pg_hba.conf entry")) {
        return "Anmeldung abgelehnt - Benutzer und Passwort prüfen (Passwort im Schlüsselbund "
               "unter Verlauf-Passwort oder in der Zugangsdatei verlauf-passwort)";
    }
    if (text.contains("Connection refused") || text.contains("could not connect") ||
        text.contains("timeout expired") || text.contains("server closed the connection") ||
        text.contains("no connection to the server") || text.contains("terminating connection")) {
        return "Server antwortet nicht (" + text.toStdString() + ")";
    }
    if (code == "3D000") {
        return "die Datenbank gibt es nicht (" + text.toStdString() + ")";
    }
    return text.toStdString();
}

Result<QSqlDatabase> openCentral(const CentralServer& server, const QString& connection,
                                 bool createTable) {
    // Checked before addDatabase, so this failure leaves no connection to remove.
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        return fail("der PostgreSQL-Treiber von Qt fehlt (Paket libqt6sql6-psql installieren)");
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
    db.setHostName(QString::fromStdString(server.host));
    db.setPort(server.port);
    db.setUserName(QString::fromStdString(server.user));
    db.setPassword(QString::fromStdString(server.password));
    db.setDatabaseName(QString::fromStdString(server.database));
    // A server that does not answer is given up after a few seconds, and the next try waits.
    QString options = "connect_timeout=5;application_name=leitwerk";
    if (!server.sslMode.empty()) {
        options += ";sslmode=" + QString::fromStdString(server.sslMode);
    }
    db.setConnectOptions(options);
    // The order matters: the reason is taken first, then `db` lets go of the connection, because
    // Qt wants no handle left on a connection that is being removed.
    const auto failed = [&](const QSqlError& error) -> Result<QSqlDatabase> {
        const std::string reason = centralReasonOf(error);
        db = QSqlDatabase();
        closeHistory(connection);
        return fail(reason);
    };
    if (!db.open()) {
        return failed(db.lastError());
    }
    if (createTable) {
        QSqlQuery query(db);
        // SET LOCAL and the advisory lock both end with this transaction, so neither needs undoing
        // on commit or rollback.
        if (!db.transaction()) {
            return failed(db.lastError());
        }
        // "already exists, skipping" is no news for standard error at every start.
        bool done =
            query.exec("SET LOCAL client_min_messages = warning") && query.exec(kSchemaLock);
        // After a failure `done` keeps the remaining statements from running, so query.lastError()
        // still describes the one that failed.
        for (const QString& statement : schema()) {
            done = done && query.exec(statement);
        }
        if (!done) {
            const QSqlError error = query.lastError();
            db.rollback();
            return failed(error);
        }
        if (!db.commit()) {
            return failed(db.lastError());
        }
    }
    return db;
}

// `error` is written only on failure, so a caller may pass a fresh QSqlError and test it
// afterwards.
bool insertCentral(QSqlDatabase& db, const std::vector<HistoryAlarm>& alarms,
                   const std::string& station, std::size_t& added, QSqlError& error) {
    added = 0;
    if (alarms.empty()) {
        return true;
    }
    QSqlQuery insert(db);
    if (!insert.prepare(insertSql(alarms.size()))) {
        error = insert.lastError();
        return false;
    }
    const QString stationText = QString::fromStdString(station);
    // Placeholders are filled by position: the station first, then the alarm's columns in the
    // order alarmColumns() lists them.
    for (const HistoryAlarm& a : alarms) {
        insert.addBindValue(stationText);
        bindAlarmColumns(insert, a);
    }
    if (!insert.exec()) {
        error = insert.lastError();
        return false;
    }
    // Rows skipped for a known id are not counted: five alarms of which two are stored already
    // give 3. Qt reports -1 when the number is unknown, which becomes 0.
    added = static_cast<std::size_t>(std::max(0, insert.numRowsAffected()));
    return true;
}

}  // namespace lw
