// The real program with a central PostgreSQL history: leitwerk --ohne-fenster copies every
// alarm it receives to the server, marked with its station; the server stopped in mid-stream
// and started again costs no alarm and doubles none, and AW.dat says once that it was away
// and once that it is back.
#include <QFile>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../store/postgres_fixture.h"
#include "end_to_end_fixture.h"
#include "log_lines.h"
#include "store/central_query.h"

namespace lw::e2e {
namespace {

class CentralHistoryFlow : public EndToEndFixture {
  protected:
    void SetUp() override {
        if (test::PostgresServer::binaries().isEmpty()) {
            GTEST_SKIP() << "PostgreSQL ist nicht installiert (Paket postgresql): initdb und "
                            "pg_ctl fehlen";
        }
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
        ASSERT_EQ(pg.start(), "");
        const CentralServer server = pg.server("");
        std::ofstream(binDir / "leitwerk.ini")
            << "[Verlauf]\nDatenbank=postgresql://" << server.user << "@127.0.0.1:" << server.port
            << "/" << server.database << "\nStation=Wache E2E\n";
        fs::create_directory(scratch.path() / "credentials");
        std::ofstream(scratch.path() / "credentials" / "verlauf-passwort") << server.password;
    }

    // Alarms on the server, by raw line; each id counted.
    std::vector<HistoryAlarm> onServer() {
        CentralQuery query(pg.server("Leser"));
        Result<std::vector<HistoryAlarm>> rows = query.find({});
        return rows ? std::move(*rows) : std::vector<HistoryAlarm>();
    }

    std::size_t logLinesWith(const std::string& part) const {
        std::size_t n = 0;
        for (const std::string& line : log().lines) {
            n += line.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    test::PostgresServer pg;
};

TEST_F(CentralHistoryFlow, EveryAlarmOnceOnTheServerThoughItWasAwayForAWhile) {
    constexpr int kAlarms = 120;
    startSimulator(pacedScript(mixedAlarms(kAlarms)));
    writeSettings(settingsFor(simPort));
    ClientStart start(Face::Headless);
    start.extraEnvironment = {"CREDENTIALS_DIRECTORY=" + (scratch.path() / "credentials").string()};
    startClient(start);
    ASSERT_TRUE(waitFor([&] { return onServer().size() >= 20; }, 60s)) << diagnosis();
    pg.stop();
    ASSERT_TRUE(waitFor([&] { return logLinesWith("nicht erreichbar") == 1; }, 30s)) << diagnosis();
    ASSERT_TRUE(waitForAlarmOutput(expectedOutput(mixedAlarms(kAlarms)).size(), 120s))
        << diagnosis();
    ASSERT_EQ(pg.startServer(), "");
    ASSERT_TRUE(waitFor([&] { return onServer().size() >= kAlarms; }, 60s))
        << onServer().size() << "\n"
        << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const std::vector<HistoryAlarm> rows = onServer();
    std::set<std::string> ids;
    for (const HistoryAlarm& a : rows) {
        EXPECT_TRUE(ids.insert(a.id).second) << "twice: " << a.id;
        EXPECT_EQ(a.station, "Wache E2E");
    }
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(kAlarms));
    EXPECT_EQ(logLinesWith("Alarme warten im lokalen Verlauf"), 1U) << diagnosis();
    EXPECT_EQ(logLinesWith("wieder erreichbar"), 1U) << diagnosis();
}

}  // namespace
}  // namespace lw::e2e
