// Open alarms with the real program, a real broker and the divided clock: an alarm of a rule
// with quittieren escalates after EskalationMin, is acknowledged by a message on
// <Praefix>/befehl/quittieren with its line in AW.dat and the word on <Praefix>/quittiert; a
// probe alarm raised by the broker reports the broker's confirmation; the self-test's word is
// retained there.
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <regex>
#include <string>

#include "broker_fixture.h"

namespace lw::e2e {
namespace {

// Watches the client from outside on two channels: the messages a subscriber receives and the
// bytes of the log. Each step of the test waits for its trace on one of them before the next step
// starts.
class OpenAlarmsE2e : public BrokerFixture {
  protected:
    // A payload that is no JSON object gives an empty object, so a later key lookup yields an
    // empty string or false and the expectation fails there.
    static QJsonObject json(const std::string& payload) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    }

    // Gives the first message whose topic matches exactly; later ones on the same topic are not
    // looked at.
    std::optional<test::Received> message(const test::Subscriber& subscriber,
                                          const std::string& topic) const {
        for (const test::Received& m : subscriber.messages()) {
            if (m.topic == topic) {
                return m;
            }
        }
        return std::nullopt;
    }

    // Searches the whole log on every poll, so a line written before the call counts too; each
    // pattern must therefore fit its own step only.
    bool logShows(const std::regex& pattern, std::chrono::milliseconds timeout) {
        return waitFor([&] { return std::regex_search(logBytes(), pattern); }, timeout);
    }
};

TEST_F(OpenAlarmsE2e, EscalatesThenTheBrokersCommandAcknowledgesAndAProbeIsConfirmed) {
    const std::string touched = (scratch.path() / "eskaliert-").string();
    std::ofstream(binDir / "alarme.csv")
        << "art;muster;text;ton;hinweis;vorne;befehl;quittieren;eskalation\n"
           "zvei;12345;;;;;;ja;/usr/bin/touch "
        << touched << "%OFFENSEIT%\n";
    // One minute divided by 20: three seconds.
    std::ofstream(binDir / "leitwerk.ini") << "[MQTT]\nServer=127.0.0.1\nPort=" << broker->port()
                                           << "\n[Alarmierung]\nEskalationMin=1\n";
    // Subscribed before the simulator and the client start, so no early message is missed.
    test::Subscriber subscriber(broker->port(), "leitwerk/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    startSimulator("wait-login\nwait 300\nsend 300:2010-12-13 1 12345 1\n");
    writeSettings(settingsFor(simPort));
    ClientStart start(Face::Headless);
    startClient(start);

    ASSERT_TRUE(test::waitUntil(
        [&] { return message(subscriber, "leitwerk/alarm/zvei/12345").has_value(); }, 15s))
        << diagnosis();
    // The id is known only from the published alarm; the acknowledgement sends it back as its bare
    // payload.
    const std::string id = json(message(subscriber, "leitwerk/alarm/zvei/12345")->payload)["id"]
                               .toString()
                               .toStdString();
    ASSERT_FALSE(id.empty());

    ASSERT_TRUE(logShows(std::regex(R"( - Alarm 12345 seit \d+ s nicht quittiert, Eskalation )"
                                    R"(\(alarme\.csv Zeile 2\)\r\n)"),
                         10s))
        << diagnosis();
    // The log line alone does not prove that the command ran; the touched file does. Only the
    // start of its name is compared, whatever replaces %OFFENSEIT%.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const auto& entry : fs::directory_iterator(scratch.path())) {
                if (entry.path().filename().string().starts_with("eskaliert-")) {
                    return true;
                }
            }
            return false;
        },
        5s))
        << "the escalation command ran";

    ASSERT_TRUE(test::publishAll(broker->port(), "leitwerk/befehl/quittieren", {id}, false));
    ASSERT_TRUE(logShows(std::regex(R"( - Alarm 12345 quittiert von MQTT nach \d+ s\r\n)"), 10s))
        << diagnosis();
    ASSERT_TRUE(
        test::waitUntil([&] { return message(subscriber, "leitwerk/quittiert").has_value(); }, 5s));
    const QJsonObject acknowledged = json(message(subscriber, "leitwerk/quittiert")->payload);
    EXPECT_EQ(acknowledged["id"].toString().toStdString(), id);
    EXPECT_EQ(acknowledged["von"].toString(), "MQTT");
    // Takes a time with an offset, such as 2010-12-13T08:15:00+01:00, or any text ending in Z.
    EXPECT_TRUE(std::regex_match(acknowledged["zeit"].toString().toStdString(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d|.*Z)")));

    ASSERT_TRUE(test::publishAll(broker->port(), "leitwerk/befehl/probealarm", {""}, false));
    ASSERT_TRUE(logShows(std::regex(R"( - Probealarm: Ton nicht verlangt, Hinweis nicht verlangt, )"
                                    R"(Fenster nicht verlangt, MQTT ok \(nach \d+ ms best)"),
                         15s))
        << diagnosis();
    // The log holds ö as the single Windows-1252 byte F6, so a UTF-8 literal would not match.
    EXPECT_NE(logBytes().find(" - Probealarm ausgel\xF6st von MQTT\r\n"), std::string::npos);
    const auto probe = message(subscriber, "leitwerk/alarm/probe");
    ASSERT_TRUE(probe);
    EXPECT_EQ(json(probe->payload)["type"].toString(), "probe");

    // The self-test's word stays at the broker for whoever subscribes later.
    test::Subscriber late(broker->port(), "leitwerk/selbsttest");
    ASSERT_TRUE(late.waitSubscribed(5s));
    ASSERT_TRUE(test::waitUntil([&] { return late.count() > 0; }, 5s));
    const test::Received selfTest = late.messages().front();
    // A broker sets this flag when it delivers a stored message to a new subscription; a live
    // delivery would arrive without it.
    EXPECT_TRUE(selfTest.retained);
    EXPECT_TRUE(json(selfTest.payload)["ok"].toBool()) << selfTest.payload;
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
}

}  // namespace
}  // namespace lw::e2e
