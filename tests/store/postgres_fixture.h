#pragma once
// A PostgreSQL server of its own for a test: initdb into a temporary folder, the server on a
// free loopback port with its socket in that folder, a user with a password and a database,
// and the server stopped when the fixture ends, also when the test fails. PostgreSQL refuses
// to run as root: then the server runs as the user postgres (runuser).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QVariant>
#include <atomic>
#include <string>

#include "store/central_database.h"

namespace lw::test {

class PostgresServer {
  public:
    PostgresServer() = default;
    ~PostgresServer() { stop(); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // The folder of initdb and pg_ctl; empty when PostgreSQL is not installed.
    static QString binaries() {
        const QString inPath = QStandardPaths::findExecutable("initdb");
        if (!inPath.isEmpty() && !QStandardPaths::findExecutable("pg_ctl").isEmpty()) {
            return QFileInfo(inPath).absolutePath();
        }
        QDir versions("/usr/lib/postgresql");
        const QStringList found =
            versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString& version : found) {
            const QString bin = versions.filePath(version + "/bin");
            if (QFileInfo(bin + "/initdb").isExecutable() &&
                QFileInfo(bin + "/pg_ctl").isExecutable()) {
                return bin;
            }
        }
        return {};
    }

    // Tests run the server without fsync (faster, nothing to keep); a measurement with it.
    void setDurable(bool durable) { m_durable = durable; }

    // Makes and starts the server; the reason when it cannot (empty: it runs).
    std::string start() {
        m_bin = binaries();
        if (m_bin.isEmpty()) {
            return "PostgreSQL-Programme (initdb, pg_ctl) fehlen";
        }
        if (!m_dir.isValid()) {
            return "kein temporärer Ordner";
        }
        // The server's user must reach and write the folder; the data folder is its own.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther |
                                                QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup);
        m_asRoot = QFileInfo(m_dir.path()).ownerId() == 0;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return "kein freier Port";
        }
        m_port = probe.serverPort();
        probe.close();
        if (std::string failed =
                run("initdb", {"-D", data(), "-U", "postgres", "-E", "UTF8", "--locale=C",
                               "--auth-local=trust", "--auth-host=scram-sha-256"});
            !failed.empty()) {
            return failed;
        }
        if (std::string failed = startServer(); !failed.empty()) {
            return failed;
        }
        // The test's user and database, as an administrator would make them.
        const QString admin = QString("lw_pg_admin_%1").arg(++serial());
        std::string made;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", admin);
            db.setHostName(m_dir.path());
            db.setPort(m_port);
            db.setUserName("postgres");
            db.setDatabaseName("postgres");
            if (!db.open()) {
                made = db.lastError().text().toStdString();
            } else {
                QSqlQuery q(db);
                for (const char* statement :
                     {"CREATE ROLE leitstelle LOGIN PASSWORD 'Zentrale-123'",
                      "CREATE DATABASE verlauf OWNER leitstelle"}) {
                    if (made.empty() && !q.exec(statement)) {
                        made = q.lastError().text().toStdString();
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase(admin);
        return made;
    }

    // Stops the server and keeps its data (fast shutdown: open connections are cut).
    void stop() {
        if (m_running) {
            run("pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"});
            m_running = false;
        }
    }
    std::string startServer() {
        std::string failed =
            run("pg_ctl", {"-D", data(), "-l", m_dir.filePath("server.log"), "-w", "-t", "30", "-o",
                           QString("-p %1 -k %2 -h 127.0.0.1 -c fsync=%3")
                               .arg(m_port)
                               .arg(m_dir.path())
                               .arg(m_durable ? "on" : "off"),
                           "start"});
        m_running = failed.empty();
        return failed;
    }

    CentralServer server(const std::string& station,
                         const std::string& password = "Zentrale-123") const {
        CentralServer s;
        s.host = "127.0.0.1";
        s.port = m_port;
        s.user = "leitstelle";
        s.database = "verlauf";
        s.sslMode = "disable";
        s.password = password;
        s.station = station;
        return s;
    }

  private:
    static std::atomic<int>& serial() {
        static std::atomic<int> n{0};
        return n;
    }
    QString data() const { return m_dir.filePath("data"); }

    // Runs a PostgreSQL program (as postgres when this is root); its output when it fails.
    std::string run(const QString& program, QStringList args) {
        QProcess process;
        QString path = m_bin + "/" + program;
        if (m_asRoot) {
            args.prepend(path);
            args = QStringList{"-u", "postgres", "--"} + args;
            path = "runuser";
        }
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path());
        process.start(path, args);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            process.kill();
            QFile log(m_dir.filePath("server.log"));
            log.open(QIODevice::ReadOnly);
            return (program + " ging schief: ").toStdString() + process.readAll().toStdString() +
                   log.readAll().toStdString();
        }
        return {};
    }

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_asRoot = false;
    bool m_durable = false;
    bool m_running = false;
    quint16 m_port = 0;
};

}  // namespace lw::test
