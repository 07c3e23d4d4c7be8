// Home Assistant through the real program and a real broker: with [MQTT] HomeAssistant=1 the
// login, an FMS status and an edit of fms.csv reach the device's topics; without it nothing
// appears under homeassistant/.
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <optional>
#include <string>

#include "../forward/broker.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

// Both tests subscribe first, then start the simulator and only then the client, so that nothing
// published during the login is missed and startGateway can write simPort into the settings.
class HomeAssistantRun : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        fs::create_directory(scratch.path() / "broker");
        broker = std::make_unique<test::Broker>(scratch.path() / "broker", test::freePort());
        broker->start();
    }

    // The temporary stream is closed at the end of its statement, so leitwerk.ini is complete
    // before the client starts. The station name "Wache 7" comes back as Wache_7 in kLadder.
    void startGateway(bool homeAssistant) {
        std::ofstream(binDir / "leitwerk.ini")
            << "[MQTT]\nServer=127.0.0.1\nPort=" << broker->port()
            << "\nHomeAssistant=" << (homeAssistant ? 1 : 0) << "\n[Verlauf]\nStation=Wache 7\n";
        writeSettings(settingsFor(simPort));
        ClientStart start(Face::Headless);
        startClient(start);
    }

    // A later match overwrites an earlier one, so the newest payload wins. An empty optional means
    // the topic was never seen, which differs from a message with an empty payload.
    static std::optional<std::string> last(const test::Subscriber& s, const std::string& topic) {
        std::optional<std::string> found;
        for (const test::Received& m : s.messages()) {
            if (m.topic == topic) {
                found = m.payload;
            }
        }
        return found;
    }

    std::unique_ptr<test::Broker> broker;
};

const std::string kFms = "310:2010-12-13 1 65421234 3   0 0";
// No alarm is sent for 65421235, so its sensor can only come from fms.csv.
const std::string kLadder = "homeassistant/sensor/Wache_7/fahrzeug_65421235/config";

TEST_F(HomeAssistantRun, LoginStatusAndFmsCsvReachTheDevice) {
    std::ofstream(binDir / "fms.csv") << "fms,description\n65421234,HLF 20\n65421235,DLK 23\n";
    test::Subscriber all(broker->port(), "#");
    ASSERT_TRUE(all.waitSubscribed(5s));
    startSimulator("wait 1500\n" + sendLine(kFms) + "wait 60000\n");
    startGateway(true);

    // A topic not yet seen compares unequal even to an empty payload, so the wait goes on until a
    // message has come.
    const auto arrives = [&](const std::string& topic, const std::string& payload) {
        return waitFor([&] { return last(all, topic) == payload; }, 20s);
    };
    EXPECT_TRUE(arrives("leitwerk/verbindung", "ON")) << diagnosis();
    // Asserted rather than expected, since the next check dereferences the optional.
    ASSERT_TRUE(waitFor([&] { return last(all, kLadder).has_value(); }, 20s)) << diagnosis();
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*last(all, kLadder)))
                  .object()
                  .value("name")
                  .toString(),
              "DLK 23");
    EXPECT_TRUE(arrives("leitwerk/fahrzeug/65421234", "Einsatz übernommen")) << diagnosis();
    EXPECT_TRUE(arrives("leitwerk/letzter_alarm", "HLF 20"));
    EXPECT_TRUE(arrives("leitwerk/offen", "0"));

    // The ladder leaves the list while the program runs: its sensor goes.
    std::ofstream(binDir / "fms.csv") << "fms,description\n65421234,HLF 20\n";
    // An empty payload on a config topic tells Home Assistant to drop the entity.
    EXPECT_TRUE(arrives(kLadder, "")) << diagnosis();

    stopSimulator();
    EXPECT_TRUE(arrives("leitwerk/verbindung", "OFF")) << diagnosis();
}

TEST_F(HomeAssistantRun, OffPublishesNothingUnderHomeassistant) {
    test::Subscriber all(broker->port(), "#");
    ASSERT_TRUE(all.waitSubscribed(5s));
    startSimulator("wait 500\n" + sendLine(kFms) + "wait 60000\n");
    startGateway(false);
    // The alarm on the broker: the program ran far enough to have published anything.
    ASSERT_TRUE(waitFor([&] { return last(all, "leitwerk/letzte").has_value(); }, 20s))
        << diagnosis();
    // rfind from position 0 matches only at the start of the topic: 0 means the unwanted prefix,
    // npos passes.
    for (const test::Received& m : all.messages()) {
        EXPECT_NE(m.topic.rfind("homeassistant/", 0), 0u) << m.topic;
        EXPECT_NE(m.topic, "leitwerk/verbindung");
    }
}

}  // namespace
}  // namespace lw::e2e
