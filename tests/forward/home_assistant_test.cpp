// The station as a Home Assistant device, against a real Mosquitto broker: the discovery
// configs as Home Assistant reads them (retained, again after the broker lost them), the
// states of the connection, the newest alarm, the open alarms and each vehicle, and a vehicle
// gone from fms.csv taking its sensor with it.
#include "forward/home_assistant.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../support/alarm_events.h"
#include "../support/temp_dir.h"
#include "broker.h"
#include "forward/mqtt_forwarder.h"
#include "forwarding_fixture.h"
#include "names/alias_key.h"
#include "names/alias_table.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// Not a plain name: the node id and the topics must come out clean.
const std::string kStation = "Wache Süd/1+#";
// Each character outside the plain set becomes one underscore: the blank, the ü, the slash, the
// plus and the hash. The ü is two bytes in UTF-8 but yields a single underscore, so the
// replacement has to go by character and not by byte.
const std::string kNode = "Wache_S_d_1__";

// The prefix is why the state and command topics below start with "lw/", while the discovery
// configs sit under "homeassistant/" whatever the prefix is.
MqttOptions optionsFor(int port) {
    MqttOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.prefix = "lw";
    o.clientId = "lw-homeassistant";
    o.homeAssistant = true;
    return o;
}

// For example, "sensor" and "offene_alarme" give
// homeassistant/sensor/Wache_S_d_1__/offene_alarme/config.
std::string configTopic(const std::string& component, const std::string& object) {
    return "homeassistant/" + component + "/" + kNode + "/" + object + "/config";
}

// What a subscriber arriving now is given: the retained value of every topic under `filter`.
std::map<std::string, std::string> retainedNow(int port, const std::string& filter) {
    // A new subscription for each call, because a broker hands out its retained values when a
    // subscription is made; a subscriber already there would not be told again what is kept.
    test::Subscriber late(port, filter);
    late.waitSubscribed(5s);
    // The retained values follow the grant; done when nothing more comes for a moment.
    std::size_t seen = 0;
    // The predicate is never true, so waitUntil serves as a pause of 300 ms. The loop ends once a
    // whole pause brought nothing new, which makes each call cost at least one pause.
    do {
        seen = late.count();
        test::waitUntil([] { return false; }, 300ms);
    } while (late.count() != seen);
    std::map<std::string, std::string> retained;
    for (const test::Received& m : late.messages()) {
        // The flag separates what the broker had stored from messages published while this
        // subscriber was listening; the latter arrive without it and are left out.
        if (m.retained) {
            retained[m.topic] = m.payload;
        }
    }
    return retained;
}

QJsonObject parsed(const std::string& payload) {
    QJsonParseError error;
    // Broken JSON is recorded as a failure but does not stop the test: the object returned is then
    // empty, and the caller's field checks fail as well.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return doc.object();
}

// The last payload on `topic` the subscriber got, if any.
std::optional<std::string> last(const test::Subscriber& s, const std::string& topic) {
    // Walks the messages in order of arrival, so a later one replaces an earlier one. No message
    // at all stays nullopt, which differs from an empty payload; the checks for cleared topics
    // rely on that difference.
    std::optional<std::string> found;
    for (const test::Received& m : s.messages()) {
        if (m.topic == topic) {
            found = m.payload;
        }
    }
    return found;
}

// The base class is built first and destroyed last, so the forwarder and the reports exist for as
// long as homeAssistant, which is given both.
struct Station : test::Forwarding {
    HomeAssistant homeAssistant;

    // The retry delay is capped at one second instead of the fixture's default of 30, so that a
    // reconnect falls within the 10 seconds the tests wait for it.
    Station(const test::TempDir& dir, const MqttOptions& options)
        : test::Forwarding(options, dir.file("state"), {}, 1s),
          homeAssistant(options, kStation, forwarder,
                        [this](const std::string& line) { reports.push_back(line); }) {
        forwarder.start();
        homeAssistant.start();
    }
};

TEST(HomeAssistant, DescribesTheDeviceAndItsEntitiesRetainedAndAgainOnANewBroker) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    Station s(dir, optionsFor(port));
    // The byte 0xFC is ü in Latin-1, the form in which names come in; the config has to carry it
    // as UTF-8, as the table below expects.
    s.homeAssistant.vehiclesChanged({{"12345678", "HLF 20 \xfc"}});

    // Holds what differs between the entities. What they have in common, availability, unique id
    // and device, is checked in the loop for each of them.
    const struct {
        std::string topic;
        const char* name;
        std::map<std::string, std::string> fields;
    } entities[] = {
        {configTopic("binary_sensor", "verbindung"),
         "Verbindung zu FUNKWART",
         {{"device_class", "connectivity"},
          {"state_topic", "lw/verbindung"},
          {"payload_on", "ON"},
          {"payload_off", "OFF"}}},
        {configTopic("sensor", "letzter_alarm"),
         "Letzter Alarm",
         {{"state_topic", "lw/letzter_alarm"}, {"json_attributes_topic", "lw/letzte"}}},
        {configTopic("sensor", "offene_alarme"), "Offene Alarme", {{"state_topic", "lw/offen"}}},
        {configTopic("sensor", "fahrzeug_12345678"),
         "HLF 20 ü",
         {{"state_topic", "lw/fahrzeug/12345678"}}},
        {configTopic("button", "probealarm"),
         "Probealarm",
         {{"command_topic", "lw/befehl/probealarm"}}},
        {configTopic("button", "alle_quittieren"),
         "Alle quittieren",
         {{"command_topic", "lw/befehl/quittieren"}, {"payload_press", "alle"}}},
    };
    std::map<std::string, std::string> retained;
    // The configs reach the broker one after the other, so the retained set is read again until it
    // is large enough. Waiting for "at least" and comparing exactly afterwards lets a surplus
    // config show up as a wrong count and not as a timeout.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            retained = retainedNow(port, "homeassistant/#");
            return retained.size() >= std::size(entities);
        },
        10s))
        << retained.size();
    EXPECT_EQ(retained.size(), std::size(entities));
    std::set<QString> uniqueIds;
    for (const auto& e : entities) {
        SCOPED_TRACE(e.topic);
        // Has to stop the test here: the operator[] below would insert an empty payload for a
        // missing topic and hide the real cause behind a JSON error.
        ASSERT_EQ(retained.count(e.topic), 1u);
        const QJsonObject o = parsed(retained[e.topic]);
        EXPECT_EQ(o.value("name").toString(), QString::fromUtf8(e.name));
        for (const auto& [key, value] : e.fields) {
            // A missing key reads as an empty string, which fails against the expected values,
            // none of which is empty.
            EXPECT_EQ(o.value(QString::fromStdString(key)).toString(),
                      QString::fromStdString(value))
                << key;
        }
        EXPECT_EQ(o.value("availability_topic").toString(), "lw/status");
        EXPECT_EQ(o.value("payload_available").toString(), "online");
        EXPECT_EQ(o.value("payload_not_available").toString(), "offline");
        const QString uniqueId = o.value("unique_id").toString();
        EXPECT_TRUE(uniqueId.startsWith(QString::fromStdString("leitwerk_" + kNode + "_")))
            << uniqueId.toStdString();
        // A set, so two entities sharing an id would leave it smaller than the table, which the
        // size check after the loop notices.
        uniqueIds.insert(uniqueId);
        const QJsonObject device = o.value("device").toObject();
        // The name shown to people keeps the station as written, while the identifier uses the
        // cleaned node id.
        EXPECT_EQ(device.value("name").toString(), QString::fromStdString("Leitwerk " + kStation));
        EXPECT_EQ(device.value("identifiers").toArray(),
                  QJsonArray{QString::fromStdString("leitwerk_" + kNode)});
        EXPECT_FALSE(device.value("manufacturer").toString().isEmpty());
        EXPECT_FALSE(device.value("model").toString().isEmpty());
        EXPECT_FALSE(device.value("sw_version").toString().isEmpty());
    }
    EXPECT_EQ(uniqueIds.size(), std::size(entities)) << "every entity an id of its own";

    // A broker started afresh has lost every retained value: the forwarder gives them again.
    broker.stop();
    // The loss must be seen before the broker returns. Otherwise connected() could still be true
    // from the old session, and the next wait would end at once without any reconnect.
    ASSERT_TRUE(test::waitUntil([&] { return !s.forwarder.connected(); }, 5s));
    broker.start();
    ASSERT_TRUE(test::waitUntil([&] { return s.forwarder.connected(); }, 10s));
    // Nothing is called on homeAssistant since the restart, so the configs found here come from
    // what was kept on this side of the connection.
    ASSERT_TRUE(test::waitUntil(
        [&] { return retainedNow(port, "homeassistant/#").size() == std::size(entities); }, 10s));
}

TEST(HomeAssistant, StatesFollowConnectionAlarmsOpenCountAndVehicles) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    MqttOptions options = optionsFor(port);
    options.pocsag = false;  // [MQTT] Arten without it
    Station s(dir, options);
    // Subscribes after the station has started. The first states may already be out by then, but
    // they are retained and so still reach this subscriber.
    test::Subscriber live(port, "#");
    ASSERT_TRUE(live.waitSubscribed(5s));
    // Compares the newest payload on the topic, so values passing by in between do not matter.
    // With "" as the payload it waits for a real empty message, since a topic without messages
    // gives nullopt.
    const auto arrives = [&](const std::string& topic, const std::string& payload) {
        return test::waitUntil([&] { return last(live, topic) == payload; }, 5s);
    };
    EXPECT_TRUE(arrives("lw/verbindung", "OFF")) << "the first state, before any login";
    EXPECT_TRUE(arrives("lw/offen", "0"));

    // This state follows connectionChanged and not the link to the broker: the OFF above came
    // through a broker that was already connected.
    s.homeAssistant.connectionChanged(true);
    EXPECT_TRUE(arrives("lw/verbindung", "ON"));
    s.homeAssistant.openAlarmsChanged(3);
    EXPECT_TRUE(arrives("lw/offen", "3"));

    // The vehicles must be known before their alarms, because a status is published for listed
    // vehicles only; AAAA0000 below is the counterexample.
    s.homeAssistant.vehiclesChanged({{"12345678", "HLF 20"}, {"87654321", "DLK 23"}});
    AlarmEvent fms = test::fmsAlarm("12345678", '2');
    fms.statusText = "Einsatzbereit auf Wache";
    s.homeAssistant.alarm(fms);
    EXPECT_TRUE(arrives("lw/fahrzeug/12345678", "Einsatzbereit auf Wache"));
    EXPECT_TRUE(arrives("lw/letzter_alarm", "12345678")) << "no name: the code";
    // Without a status text the state is made from the status character, so '3' becomes "Status
    // 3".
    AlarmEvent noText = test::fmsAlarm("87654321", '3');
    s.homeAssistant.alarm(noText);
    EXPECT_TRUE(arrives("lw/fahrzeug/87654321", "Status 3"));

    // Direction '1' marks a message sent to the vehicle. Were it taken for the vehicle's own
    // status, "Sprechaufforderung" would replace "Einsatzbereit auf Wache", which is checked
    // further down.
    AlarmEvent toVehicle = test::fmsAlarm("12345678", 'A');
    toVehicle.direction = '1';
    toVehicle.statusText = "Sprechaufforderung";
    s.homeAssistant.alarm(toVehicle);
    s.homeAssistant.alarm(test::fmsAlarm("AAAA0000", '1'));
    AlarmEvent named = test::zveiAlarm("21345");
    // 301 characters, the last one ä in Latin-1. The state is cut after 255, so just the x's
    // remain.
    named.name = std::string(300, 'x') + "\xe4";
    s.homeAssistant.alarm(named);
    // A retained state keeps only its newest value while one is on its way: one at a time.
    EXPECT_TRUE(arrives("lw/letzter_alarm", std::string(255, 'x')))
        << "within Home Assistant's limit";
    s.homeAssistant.alarm(test::pocsagAlarm("1234567", 'A', "nicht weitergeleitet"));
    AlarmEvent done = test::zveiAlarm("21346");
    // Three repairs in one name: the Latin-1 ö becomes UTF-8, the double blank shrinks to one and
    // the blank at the end goes.
    done.name = "Feuerwehr  N\xf6rdlingen ";
    s.homeAssistant.alarm(done);
    EXPECT_TRUE(arrives("lw/letzter_alarm", "Feuerwehr Nördlingen"));
    std::vector<std::string> lastAlarms;
    for (const test::Received& m : live.messages()) {
        if (m.topic == "lw/letzter_alarm") {
            lastAlarms.push_back(m.payload);
        }
        EXPECT_NE(m.topic, "lw/fahrzeug/AAAA0000") << "no sensor, no topic";
    }
    // Guards the index below, where size() - 2 would wrap around with fewer than two entries.
    ASSERT_GE(lastAlarms.size(), 2u);
    EXPECT_EQ(lastAlarms[lastAlarms.size() - 2], std::string(255, 'x'))
        << "the POCSAG alarm is not forwarded";
    EXPECT_EQ(last(live, "lw/fahrzeug/12345678"), "Einsatzbereit auf Wache")
        << "a status to the vehicle is not its own";

    // fms.csv without the ladder: its sensor and its state go.
    s.homeAssistant.vehiclesChanged({{"12345678", "HLF 20"}});
    // In MQTT an empty retained payload deletes the stored value. Subscribers already listening
    // still receive the empty message, and that is what is awaited here.
    EXPECT_TRUE(arrives(configTopic("sensor", "fahrzeug_87654321"), ""));
    EXPECT_TRUE(arrives("lw/fahrzeug/87654321", ""));
    // A late subscriber shows what the broker really keeps; the live one knows just what passed
    // by.
    const auto retained = retainedNow(port, "#");
    EXPECT_EQ(retained.count(configTopic("sensor", "fahrzeug_87654321")), 0u);
    EXPECT_EQ(retained.count("lw/fahrzeug/87654321"), 0u);
    EXPECT_EQ(retained.count(configTopic("sensor", "fahrzeug_12345678")), 1u);
    EXPECT_EQ(retained.at("lw/verbindung"), "ON");
    EXPECT_EQ(retained.at("lw/offen"), "3");
    EXPECT_EQ(retained.at("lw/letzter_alarm"), "Feuerwehr Nördlingen");
    EXPECT_EQ(retained.at("lw/fahrzeug/12345678"), "Einsatzbereit auf Wache");
}

TEST(HomeAssistant, VehiclesAreTheRowsOfFmsCsvWithoutWildcards) {
    AliasTable fms;
    for (const auto& [key, name] :
         std::vector<std::pair<const char*, const char*>>{{"1234567a", "HLF 20"},
                                                          {"1234????", "Wache Nord"},
                                                          {"9876*", "Kreis"},
                                                          {"87654321", "DLK 23"}}) {
        ASSERT_TRUE(fms.add(*AliasKey::parse(key, AliasKind::Fms), name));
    }
    const std::vector<HomeAssistantVehicle> vehicles = homeAssistantVehicles(fms);
    ASSERT_EQ(vehicles.size(), 2u);
    EXPECT_EQ(vehicles[0].id, "1234567A");
    EXPECT_EQ(vehicles[0].name, "HLF 20");
    EXPECT_EQ(vehicles[1].id, "87654321");
}

TEST(HomeAssistant, AbsoluteTopicsLoseWildcardsAndAnEmptyRetainedValueClearsThem) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Forwarding f(optionsFor(port), dir.file("state"), {}, 1s);
    f.forwarder.start();
    // Published without waiting for the connection, so the values have to be held until the broker
    // is reached. The plus and the hash each become an underscore while the slashes stay, which
    // keeps three levels: andere/x_/_.
    f.forwarder.publishAbsolute("andere/x+/#", "1", true);
    f.forwarder.publishAbsolute("andere/y", "alt", true);
    // Whether "alt" ever goes out depends on timing, so the test asks just for the value that
    // remains.
    f.forwarder.publishAbsolute("andere/y", "neu", true);
    f.forwarder.publishAbsolute("andere/z", "weg", true);
    ASSERT_TRUE(test::waitUntil([&] { return retainedNow(port, "andere/#").size() == 3; }, 10s));
    auto retained = retainedNow(port, "andere/#");
    EXPECT_EQ(retained["andere/x_/_"], "1");
    EXPECT_EQ(retained["andere/y"], "neu");
    // Takes the retained topics from three to two: the empty payload must go out as a retained
    // message of its own for the broker to forget the value.
    f.forwarder.publishAbsolute("andere/z", "", true);
    ASSERT_TRUE(test::waitUntil([&] { return retainedNow(port, "andere/#").size() == 2; }, 10s));
}

}  // namespace
}  // namespace lw
