// The real program: leitwerk --verlauf --zentral reads what two stations sent to a real
// PostgreSQL server, with the station of each alarm, and says clearly when the login fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <thread>

#include "central_station.h"
#include "postgres_fixture.h"
#include "store_fixture.h"

namespace lw {
namespace {

using ::testing::HasSubstr;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

class CentralHistoryCli : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::PostgresServer::binaries().isEmpty()) {
            GTEST_SKIP() << "PostgreSQL ist nicht installiert (Paket postgresql): initdb und "
                            "pg_ctl fehlen";
        }
        ASSERT_EQ(pg.start(), "");
        const CentralServer server = pg.server("");
        QFile ini(config.filePath("leitwerk.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[Verlauf]\nDatenbank=postgresql://%1@127.0.0.1:%2/%3\n")
                      .arg(QString::fromStdString(server.user))
                      .arg(server.port)
                      .arg(QString::fromStdString(server.database))
                      .toUtf8());
        ini.close();
        writePassword(server.password);
    }

    void writePassword(const std::string& password) {
        QFile file(credentials.filePath("verlauf-passwort"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(password + "\n"));
    }

    Outcome run(const QStringList& args) {
        QProcess leitwerk;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("CREDENTIALS_DIRECTORY", credentials.path());
        leitwerk.setProcessEnvironment(env);
        leitwerk.start(LW_LEITWERK_PATH,
                       QStringList{"--verlauf", "--config", config.path()} + args);
        Outcome r;
        if (!leitwerk.waitForFinished(20000)) {
            leitwerk.kill();
            return r;
        }
        r.code = leitwerk.exitCode();
        r.out = leitwerk.readAllStandardOutput().toStdString();
        r.err = leitwerk.readAllStandardError().toStdString();
        return r;
    }

    test::PostgresServer pg;
    QTemporaryDir config;
    QTemporaryDir credentials;
};

TEST_F(CentralHistoryCli, ShowsTheAlarmsOfEveryStationWithTheirStation) {
    {
        test::Lines lines;
        test::Station north(pg.server("Wache Nord"), lines);
        test::Station south(pg.server("Wache Süd"), lines);
        north.writer->alarm(test::zvei("12345", {"14.12.2026", "10:00:00"}, "n1"));
        south.writer->alarm(test::fms("6235ab12", '3', '1', {"14.12.2026", "10:00:01"}, "s1"));
        ASSERT_TRUE(test::eventually(
            [&] { return north.central->sent() == 1 && south.central->sent() == 1; }));
    }
    const Outcome csv = run({"--zentral", "--format", "csv"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "\xEF\xBB\xBFstation;id;zeit;art;kennung;name;status;text\r\n"
              "Wache Nord;n1;14.12.2026 10:00:00;zvei;12345;;;\r\n"
              "Wache Süd;s1;14.12.2026 10:00:01;fms;6235AB12;;3;\r\n");

    const Outcome json = run({"--zentral", "--format", "json", "--art", "fms"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_THAT(json.out, ::testing::StartsWith("{\"station\":\"Wache Süd\",\"channel\":2,"));
    EXPECT_THAT(json.out, HasSubstr(",\"id\":\"s1\","));
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);

    const Outcome text = run({"--zentral", "--kennung", "1234?"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::StartsWith("[Wache Nord] "));

    // Without --zentral: the local store, which this folder does not have.
    const Outcome local = run({"--format", "csv"});
    EXPECT_EQ(local.code, 1);
}

TEST_F(CentralHistoryCli, WrongPasswordOrNoServerIsSaidClearly) {
    writePassword("falsch-geraten");
    const Outcome refused = run({"--zentral"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_THAT(refused.err, HasSubstr("leitwerk: Zentraler Verlauf postgresql://leitstelle@"));
    EXPECT_THAT(refused.err, HasSubstr("Anmeldung abgelehnt"));
    EXPECT_THAT(refused.err, ::testing::Not(HasSubstr("falsch-geraten")));

    QFile ini(config.filePath("leitwerk.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Verlauf]\nDatenbank=postgresql://leitstelle:geheim@127.0.0.1/verlauf\n");
    ini.close();
    const Outcome unset = run({"--zentral"});
    EXPECT_EQ(unset.code, 1);
    EXPECT_THAT(unset.err, HasSubstr("leitwerk: --zentral: leitwerk.ini [Verlauf] Datenbank "
                                     "enthält ein Passwort"));
    EXPECT_THAT(unset.err, ::testing::Not(HasSubstr("geheim")));
}

}  // namespace
}  // namespace lw
