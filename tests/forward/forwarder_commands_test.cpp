// The forwarder's traffic beside the alarms, against a real Mosquitto broker: commands in
// (taken after every connect, nothing retained, malformed or flooding gets through), events
// out (their topics, kept while the broker is away, the newest retained value again after a
// reconnect), and the broker's acknowledgement of a given alarm.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/alarm_events.h"
#include "../support/temp_dir.h"
#include "broker.h"
#include "forward/mqtt_forwarder.h"
#include "forwarding_fixture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using test::Received;

// Checks what the forwarder exchanges with the broker besides the alarm stream itself. Commands
// are published by a separate client, pass the forwarder and end in a handler that only collects
// them; events go the other way, from publishEvent to a subscriber. What the forwarder drops is
// checked through its report lines, each kind of fault being reported once. Several tests stop and
// restart the broker, and wait for the forwarder to notice the loss before they go on. The last
// test follows the signal that tells that the broker has taken an alarm.
const std::string kAcknowledge = "lw/befehl/quittieren";
const std::string kProbe = "lw/befehl/probealarm";

MqttOptions optionsFor(int port) {
    MqttOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.prefix = "lw";
    o.clientId = "lw-befehle";
    return o;
}

// Counts lines that contain the text anywhere, so a short text also covers the longer messages
// around it. The tests use it to show that a fault was reported exactly once.
std::size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(text) != std::string::npos;
    }));
}

// As they were published: without the copies a broker sends when a subscription is made
// (flagged retained), as the subscriber's renewal after a restart does.
std::vector<std::string> payloadsOn(const std::vector<Received>& all, const std::string& topic) {
    std::vector<std::string> out;
    for (const Received& r : all) {
        if (r.topic == topic && !r.retained) {
            out.push_back(r.payload);
        }
    }
    return out;
}

std::string retainedOn(int port, const std::string& topic) {
    test::Subscriber late(port, topic);
    // A retained value comes with the subscription's grant.
    late.waitSubscribed(5s);
    // No value is an expected answer here, so the wait is short and ends in an empty string. The
    // flag is checked as well, since a live message could arrive in the meantime.
    test::waitUntil([&] { return late.count() > 0; }, 500ms);
    const auto all = late.messages();
    return all.empty() || !all.back().retained ? std::string() : all.back().payload;
}

// The forwarder with its commands collected, started and connected.
struct Commanded : test::Forwarding {
    // Emptied by subscribed(), so that a test sees only what came after it.
    std::vector<MqttCommand> commands;
    std::vector<MqttCommand> all;  // never forgotten

    Commanded(const test::TempDir& dir, int port)
        : test::Forwarding(optionsFor(port), dir.file("state"), {}, 1s) {
        // Set before start(), so that no command can arrive without a handler. The copy into `all`
        // has to come before the move, which leaves `c` without its content.
        forwarder.setCommandHandler([this](MqttCommand c) {
            all.push_back(c);
            commands.push_back(std::move(c));
        });
        forwarder.start();
    }
    // Probes until one arrives: the subscription is in place at the broker. Then forgets them.
    bool subscribed(int port) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            // A probe published before the subscription stands is not delivered later, as it is
            // not retained. Each round therefore sends a new one, for at most ten seconds in all.
            if (forwarder.connected() && test::publishAll(port, kProbe, {""}, false) &&
                test::waitUntil([&] { return !commands.empty(); }, 300ms)) {
                // Probes of earlier rounds may still be on their way. The pause lets them arrive
                // before the list is emptied, or they would mix with the commands of the test.
                test::waitUntil([] { return false; }, 100ms);
                commands.clear();
                return true;
            }
            test::waitUntil([] { return false; }, 50ms);
        }
        return false;
    }
};

TEST(MqttCommands, ReachTheHandlerInOrderAndAgainAfterTheBrokerCameBack) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    Commanded f(dir, port);
    ASSERT_TRUE(f.subscribed(port));

    // Blanks, line end and capitals around a valid target must not matter: the handler is to get
    // the bare id in small letters, and "Alle" as "alle".
    ASSERT_TRUE(test::publishAll(port, kAcknowledge,
                                 {" 0193C1F2-7A3B-7C4D-9E8F-0123456789AB\n", "Alle"}, false));
    // The content of a probe command carries no meaning, so its target arrives empty.
    ASSERT_TRUE(test::publishAll(port, kProbe, {"beliebig"}, false));
    ASSERT_TRUE(test::waitUntil([&] { return f.commands.size() >= 3; }, 5s));
    // The wait above ends at the third command; this pause gives a surplus fourth the time to show
    // up before the exact count.
    test::waitUntil([] { return false; }, 200ms);
    ASSERT_EQ(f.commands.size(), 3u);
    EXPECT_EQ(f.commands[0].kind, MqttCommand::Acknowledge);
    EXPECT_EQ(f.commands[0].target, "0193c1f2-7a3b-7c4d-9e8f-0123456789ab");
    EXPECT_EQ(f.commands[1].kind, MqttCommand::Acknowledge);
    EXPECT_EQ(f.commands[1].target, "alle");
    EXPECT_EQ(f.commands[2].kind, MqttCommand::Probe);
    EXPECT_EQ(f.commands[2].target, "");

    // A new session at the broker knows no subscriptions: the forwarder must renew them.
    broker.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !f.forwarder.connected(); }, 5s));
    broker.start();
    EXPECT_TRUE(f.subscribed(port)) << "no commands after the reconnect";
    // None of the commands here is faulty, so no report of a dropped one may appear.
    EXPECT_EQ(linesWith(f.reports, "übergangen"), 0u);
}

TEST(MqttCommands, RetainedMalformedAndOversizeAreDroppedEachFaultReportedOnce) {
    test::TempDir dir;
    const int port = test::freePort();
    // Persistent: the retained "alle" is there again after the restart, as on a real broker.
    test::Broker broker(dir.path(), port, true);
    broker.start();
    // Stored at the broker before the forwarder first connects, so it is delivered as soon as the
    // forwarder subscribes. Acting on it would acknowledge every alarm at each connect.
    ASSERT_TRUE(test::publishAll(port, kAcknowledge, {"alle"}, true));
    Commanded f(dir, port);
    ASSERT_TRUE(f.subscribed(port));

    ASSERT_TRUE(test::publishAll(port, kAcknowledge, {"", "x", "12345", "alle alle"}, false));
    // 204 bytes that would trim to a valid "alle". It must be dropped for its length all the same.
    const std::string oversize = std::string(200, ' ') + "alle";
    ASSERT_TRUE(test::publishAll(port, kAcknowledge, {oversize, oversize}, false));
    // The one valid command goes last on the same topic, so its arrival means that the faulty ones
    // before it have been dealt with.
    ASSERT_TRUE(
        test::publishAll(port, kAcknowledge, {"0193c1f2-7a3b-7c4d-9e8f-0123456789ab"}, false));
    ASSERT_TRUE(test::waitUntil([&] { return !f.commands.empty(); }, 5s));

    broker.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !f.forwarder.connected(); }, 5s));
    broker.start();
    ASSERT_TRUE(f.subscribed(port));  // the retained "alle" came again with the subscription
    // One more malformed command after the reconnect: the single report expected below must hold
    // across connections.
    ASSERT_TRUE(test::publishAll(port, kAcknowledge, {"y"}, false));
    test::waitUntil([] { return false; }, 300ms);

    std::vector<std::string> acknowledged;
    // Goes through `all`, because subscribed() empties `commands`. The probes it sends are in
    // there too and are left out by kind.
    for (const MqttCommand& c : f.all) {
        if (c.kind == MqttCommand::Acknowledge) {
            acknowledged.push_back(c.target);
        }
    }
    EXPECT_EQ(acknowledged, std::vector<std::string>{"0193c1f2-7a3b-7c4d-9e8f-0123456789ab"});
    const std::string on = "MQTT: Befehl auf lw/befehl/quittieren übergangen: ";
    // One line for each reason, however often it occurred: the malformed commands came before and
    // after the restart, the oversize one twice, and the retained one with both subscriptions. The
    // total of three rules out any further reason.
    EXPECT_EQ(linesWith(f.reports, on + "keine Alarm-ID"), 1u);
    EXPECT_EQ(linesWith(f.reports, on + "länger als 200 Bytes"), 1u);
    EXPECT_EQ(linesWith(f.reports, on + "gespeicherte Nachricht"), 1u);
    EXPECT_EQ(linesWith(f.reports, "übergangen"), 3u);
}

TEST(MqttCommands, FloodIsBoundedReportedOnceAndStopsNothing) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Subscriber subscriber(port, "lw/alarm/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    Commanded f(dir, port);
    ASSERT_TRUE(f.subscribed(port));

    // The event thread busy meanwhile (publishAll does not run it): everything piles up.
    const int n = 1000;
    ASSERT_TRUE(test::publishAll(port, kProbe, std::vector<std::string>(n, ""), false));
    // A plain sleep on purpose: unlike waitUntil it does not run the event loop, so the commands
    // pile up. The next line then lets them through.
    std::this_thread::sleep_for(500ms);
    test::waitUntil([] { return false; }, 300ms);
    EXPECT_GE(f.commands.size(), 1u);
    // How many get through depends on timing, so only a range is checked: at least one, and fewer
    // than 500 of the 1000.
    EXPECT_LT(f.commands.size(), static_cast<std::size_t>(n / 2));
    EXPECT_EQ(linesWith(f.reports, "zu viele Befehle"), 1u);

    AlarmEvent alarm = test::zveiAlarm("12345");
    alarm.id = "0193c1f2-7a3b-7c4d-9e8f-000000000001";
    f.writer.alarm(alarm);
    // The handler here only collects the probes and raises no alarm, so this alarm is the only
    // message on the topic.
    EXPECT_TRUE(test::waitUntil([&] { return subscriber.count() == 1; }, 5s));
    EXPECT_TRUE(f.subscribed(port)) << "commands no longer arrive";
}

TEST(MqttEvents, GoOutOnTheirTopicsWaitWhileTheBrokerIsAwayAndKeepTheNewestRetained) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port, true);
    broker.start();
    // A session of its own: it misses nothing while the broker restarts.
    test::Subscriber subscriber(port, "lw/#", "empfaenger", false);
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    test::Forwarding f(optionsFor(port), dir.file("state"), {}, 1s);
    f.forwarder.start();
    ASSERT_TRUE(test::waitUntil([&] { return f.forwarder.connected(); }, 5s));

    const std::string acknowledged = R"({"id":"a","von":"mqtt","zeit":"08:15:00"})";
    // The name becomes the topic below the prefix, lw/quittiert; the last argument says whether
    // the broker is to keep the value.
    f.forwarder.publishEvent("quittiert", acknowledged, false);
    f.forwarder.publishEvent("selbsttest", "v1", true);
    // Waits for the event handed in second; the first one went out ahead of it and is there by
    // then.
    ASSERT_TRUE(test::waitUntil(
        [&] { return payloadsOn(subscriber.messages(), "lw/selbsttest").size() == 1; }, 5s));
    for (const Received& r : subscriber.messages()) {
        if (r.topic == "lw/quittiert") {
            EXPECT_EQ(r.payload, acknowledged);
            EXPECT_EQ(r.qos, 1);
            EXPECT_FALSE(r.retained);
        }
    }
    EXPECT_EQ(retainedOn(port, "lw/quittiert"), "");
    EXPECT_EQ(retainedOn(port, "lw/selbsttest"), "v1");

    broker.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !f.forwarder.connected(); }, 5s));
    // More than the queue keeps; handing them in never waits for the broker.
    const int n = 1005;
    std::chrono::nanoseconds slowest{0};
    for (int i = 0; i < n; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f.forwarder.publishEvent("quittiert", "q" + std::to_string(i), false);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    }
    // While the broker is away, only the newest retained value counts: v3 replaces v2, and neither
    // may push out one of the waiting thousand.
    f.forwarder.publishEvent("selbsttest", "v2", true);
    f.forwarder.publishEvent("selbsttest", "v3", true);
    EXPECT_LT(slowest, 50ms);
    EXPECT_EQ(linesWith(f.reports, "Meldungen warten auf den Broker"), 1u);

    broker.start();
    const std::string last = "q" + std::to_string(n - 1);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto got = payloadsOn(subscriber.messages(), "lw/quittiert");
            return !got.empty() && got.back() == last;
        },
        15s));
    test::waitUntil([] { return false; }, 300ms);
    std::vector<std::string> expected{acknowledged};
    // Starts at 1005 - 1000 = 5, so q5 to q1004 are expected after the event sent before the
    // outage. Comparing whole lists finds gaps, repeats and wrong order at once.
    for (int i = n - 1000; i < n; ++i) {
        expected.push_back("q" + std::to_string(i));
    }
    EXPECT_EQ(payloadsOn(subscriber.messages(), "lw/quittiert"), expected);
    EXPECT_EQ(payloadsOn(subscriber.messages(), "lw/selbsttest"),
              (std::vector<std::string>{"v1", "v3"}));
    EXPECT_EQ(retainedOn(port, "lw/selbsttest"), "v3");

    // Whatever became of the broker's copy, a reconnect puts the newest value back.
    ASSERT_TRUE(test::publishAll(port, "lw/selbsttest", {""}, true));
    ASSERT_EQ(retainedOn(port, "lw/selbsttest"), "");
    broker.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !f.forwarder.connected(); }, 5s));
    broker.start();
    ASSERT_TRUE(test::waitUntil([&] { return f.forwarder.connected(); }, 10s));
    test::waitUntil([] { return false; }, 300ms);
    // No event was handed in since the deletion, so this v3 can come only from the forwarder,
    // which keeps the newest value and sends it again on connecting.
    EXPECT_EQ(retainedOn(port, "lw/selbsttest"), "v3");
}

TEST(MqttForwarder, ConfirmsEachAlarmWhenTheBrokerHasIt) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Forwarding f(optionsFor(port), dir.file("state"), {}, 1s);
    std::vector<std::pair<std::string, qint64>> delivered;
    // Connected before start(), so that no confirmation is missed.
    QObject::connect(
        &f.forwarder, &MqttForwarder::alarmDelivered,
        [&](const QString& id, qint64 ms) { delivered.emplace_back(id.toStdString(), ms); });
    f.forwarder.start();
    ASSERT_TRUE(test::waitUntil([&] { return f.forwarder.connected(); }, 5s));

    // Takes a serial of one digit, which completes the last group of the id; two digits would make
    // it too long.
    auto alarmWith = [&](int serial) {
        AlarmEvent alarm = test::zveiAlarm("1234" + std::to_string(serial));
        alarm.id = "0193c1f2-7a3b-7c4d-9e8f-00000000000" + std::to_string(serial);
        f.writer.alarm(alarm);
        return alarm.id;
    };
    // A braced list is evaluated from left to right, so the alarms go in as 1, 2, 3, the order in
    // which the confirmations are compared.
    const std::vector<std::string> ids{alarmWith(1), alarmWith(2), alarmWith(3)};
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 3; }, 5s));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(delivered[i].first, ids[i]);
        EXPECT_GE(delivered[i].second, 0);
        EXPECT_LT(delivered[i].second, 5000);
    }

    // Not before the broker has it.
    broker.stop();
    ASSERT_TRUE(test::waitUntil([&] { return !f.forwarder.connected(); }, 5s));
    const std::string away = alarmWith(4);
    // Runs the event loop for half a second, so that a confirmation given too early would be
    // collected and counted.
    test::waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(delivered.size(), 3u);
    broker.start();
    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 4; }, 10s));
    // The alarm was handed in once, during the outage, and is confirmed after the restart without
    // being given again.
    EXPECT_EQ(delivered[3].first, away);
}

}  // namespace
}  // namespace lw
