// The web server as the program wires it: an alarm received from the server reaches the API,
// an acknowledgement over the web ends it with the AW.dat line naming the web client, an FMS
// status fills the vehicles' board, and a server the settings forbid does not start and says so.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest/QTest>
#include <fstream>

#include "../store/store_fixture.h"
#include "../support/client_fixture.h"
#include "../web/web_client.h"

namespace lw {
namespace {

// Drives the program from both ends, with radio lines sent by the test server and HTTP requests
// sent by a web client, and compares the JSON answers and AW.dat. freePort() lets the system pick
// a port and releases it when its local socket is destroyed, so that the program can bind it.
// startWith() writes the settings and tables before it starts the program, and api() then tells
// whether the web server came up.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class WebFaceTest : public test::ClientFixture {
  protected:
    WebFaceTest() { face = Face::None; }

    // The argument is the body of the [Web] section. Each stream is a temporary that is flushed
    // and closed at the end of its statement, so all three files are complete when start() runs.
    // The zvei row fills only art, muster and the last column, quittieren=ja, which makes code
    // 12345 an alarm to be acknowledged.
    void startWith(const std::string& web) {
        std::ofstream(dir.file("alarme.csv"))
            << "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
               "zvei;12345;;;;;;ja\n";
        std::ofstream(dir.file("leitwerk.ini")) << "[Web]\n" << web;
        std::ofstream(dir.file("fms.csv")) << "fms,description\n6542ABCD,HLF 20\n6542*,Wache\n";
        start();
    }
    AlarmServices& services() { return app->alarmServices(); }
};

TEST_F(WebFaceTest, AnAlarmIsAcknowledgedOverTheWebWithItsLine) {
    const quint16 port = freePort();
    startWith("Port=" + std::to_string(port) + "\n");
    ASSERT_NE(services().web().api(), nullptr);
    connectAndLogin();
    state().ZveiFilter = 1;
    state().FmsFilter = 1;
    state().SaveFlag = 1;
    w().tmrRead->start();
    server.send("300:2010-12-13 1 12345 1\r\n");
    // Field 18 carries the vehicle's identifier and field 27 its status; both come back from the
    // API below as kennung 6235ABCD and status 3.
    server.send(
        test::message(34,
                      {{1, "310:"}, {16, "2"}, {18, "6235ABCD"}, {27, "3"}, {31, "0"}, {33, "3"}}) +
        "\r\n");
    // The wait runs the event loop, without which the lines just sent would not be received.
    QTRY_VERIFY_WITH_TIMEOUT(!services().openAlarms().empty(), 3000);

    test::WebClient client(port);
    const QJsonObject status = QJsonDocument::fromJson(client.get("/api/status").body).object();
    const QJsonArray open = status.value("offen").toArray();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).toObject().value("art"), "zvei");
    EXPECT_EQ(status.value("phase"), "verbunden");
    // The id is taken from the answer because the acknowledgement's path is built from it.
    const QString id = open.at(0).toObject().value("id").toString();

    // The named vehicle of fms.csv (not its pattern) and the one that spoke, by identifier.
    QTRY_COMPARE_WITH_TIMEOUT(
        QJsonDocument::fromJson(client.get("/api/fahrzeuge").body).array().size(), 2, 3000);
    const QJsonArray vehicles = QJsonDocument::fromJson(client.get("/api/fahrzeuge").body).array();
    // The vehicle that spoke comes first. This one is known from fms.csv alone, so it has a name
    // but neither a status nor a time.
    const QJsonObject named = vehicles.at(1).toObject();
    EXPECT_EQ(named.value("kennung"), "6542ABCD");
    EXPECT_EQ(named.value("name"), "HLF 20");
    EXPECT_EQ(named.value("status"), "");
    EXPECT_EQ(named.value("seit"), "");
    const QJsonObject vehicle = vehicles.at(0).toObject();
    EXPECT_EQ(vehicle.value("kennung"), "6235ABCD");
    EXPECT_EQ(vehicle.value("status"), "3");
    EXPECT_EQ(vehicle.value("gruppe"), "einsatz");
    EXPECT_FALSE(vehicle.value("seit").toString().isEmpty());

    // The post must carry the session's token in its header, so it is fetched first with the same
    // client.
    const QByteArray csrf = QJsonDocument::fromJson(client.get("/api/sitzung").body)
                                .object()
                                .value("csrf")
                                .toString()
                                .toLatin1();
    const test::WebAnswer done =
        client.post("/api/alarme/" + id + "/quittieren", {{"X-Leitwerk-CSRF", csrf}});
    EXPECT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_TRUE(services().openAlarms().empty());
    // The stamp is the fixture's time, not the 2010 date of the received line. The text stops at
    // "nach", so what follows is left unchecked.
    const std::string line = "13.12.2026 08:15:00 - Alarm 12345 quittiert von Web 127.0.0.1 nach";
    EXPECT_NE(test::readFile(dir.file("AW.dat")).find(line), std::string::npos)
        << test::readFile(dir.file("AW.dat"));
}

TEST_F(WebFaceTest, AWideAddressWithoutTokenIsRefusedWithItsReason) {
    startWith("Port=" + std::to_string(freePort()) + "\nAdresse=0.0.0.0\nToken=kurz\n");
    EXPECT_EQ(services().web().api(), nullptr);
    const std::string log = test::readFile(dir.file("AW.dat"));
    EXPECT_NE(log.find("Web-Server startet nicht"), std::string::npos) << log;
    EXPECT_EQ(log.find("kurz"), std::string::npos) << "the token is a secret";
}

}  // namespace
}  // namespace lw
