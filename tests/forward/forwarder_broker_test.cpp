// The forwarder against a real Mosquitto broker with a real subscriber, sending from the outbox
// of a real history store: every alarm arrives once, in order, as documented; nothing is lost
// while the broker is away or when the forwarding process is killed; the retained status
// follows the process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/alarm_events.h"
#include "../support/temp_dir.h"
#include "alarms/alarm_payload.h"
#include "broker.h"
#include "forward/mqtt_forwarder.h"
#include "forwarding_fixture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using test::Received;

// Runs alarms through the whole chain and checks what comes out: they go into a history writer,
// wait in its outbox, reach a Mosquitto broker through the forwarder and come back through a
// subscriber. Where a test must kill the sender, writer and forwarder run in a child process, and
// a second child over the same state folder sends what the first one left. Received alarms are
// matched to the stream by their server line, so both sides must build it with the same count.
// Waiting goes through test::waitUntil, which keeps Qt's event loop running where a plain sleep
// would stop it. Each test has its own folder and port.
MqttOptions optionsFor(int port) {
    MqttOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.prefix = "lw";
    o.clientId = "lw-test";
    return o;
}

// The stream with an id for each alarm, as the pipeline gives it: the store keeps one row an id.
std::vector<AlarmEvent> identified(int n) {
    std::vector<AlarmEvent> events = test::mixedEvents(n);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The id follows the position, so the eighth alarm is "alarm-7". Two alarms with one id
        // would share a row, and fewer than n would reach the broker.
        events[i].id = "alarm-" + std::to_string(i);
    }
    return events;
}

std::vector<Received> onTopicsUnder(const std::vector<Received>& all, const std::string& start) {
    std::vector<Received> out;
    for (const Received& r : all) {
        // rfind from position 0 can match only at the very start, which makes this a prefix test:
        // "lw/alarm/" takes "lw/alarm/probe" but not "x/lw/alarm/probe".
        if (r.topic.rfind(start, 0) == 0) {
            out.push_back(r);
        }
    }
    return out;
}

// Index of each received alarm in the stream, found by its server line.
std::vector<int> streamIndexes(const std::vector<Received>& alarms, int n) {
    std::map<std::string, int> byRaw;
    const std::vector<AlarmEvent> events = test::mixedEvents(n);
    for (int i = 0; i < n; ++i) {
        // The server lines must differ within the stream. Of two equal ones the later index would
        // win, and the earlier alarm would count as missing.
        byRaw[events[static_cast<std::size_t>(i)].raw] = i;
    }
    std::vector<int> out;
    for (const Received& r : alarms) {
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object();
        const auto it = byRaw.find(json["raw"].toString().toStdString());
        // -1 stands for a payload whose "raw" is not in the stream. A payload that is no JSON ends
        // here too, as it parses to an empty object; expectAllInOrder then fails on the negative
        // index.
        out.push_back(it == byRaw.end() ? -1 : it->second);
    }
    return out;
}

// Every alarm 0..n-1 at least once, each first seen after all lower ones.
void expectAllInOrder(const std::vector<int>& indexes, int n) {
    std::vector<bool> seen(static_cast<std::size_t>(n), false);
    int highestFirst = -1;
    for (const int i : indexes) {
        // A failed ASSERT leaves only this function, so the calling test goes on. It also keeps
        // the index below within the bounds of `seen`.
        ASSERT_GE(i, 0) << "a message that is no alarm of the stream";
        ASSERT_LT(i, n);
        // Only the first sight of an alarm is checked for order, since QoS 1 allows repeats. 0 1 2
        // 1 2 3 passes; 0 2 1 fails at the 1, because 2 was already the highest.
        if (!seen[static_cast<std::size_t>(i)]) {
            EXPECT_GT(i, highestFirst) << "alarm " << i << " came after " << highestFirst;
            highestFirst = std::max(highestFirst, i);
            seen[static_cast<std::size_t>(i)] = true;
        }
    }
    // Gathers all gaps into one text, so that a failure names every missing alarm and not just the
    // first.
    std::string missing;
    for (int i = 0; i < n; ++i) {
        if (!seen[static_cast<std::size_t>(i)]) {
            missing += " " + std::to_string(i);
        }
    }
    EXPECT_EQ(missing, "") << "alarms that never arrived";
}

// Subscribes anew, because a broker flags a message as retained when it sends the stored value to
// a new subscription, not when it passes on a live one. Without a stored value the result is empty
// after the full five seconds.
std::string retainedOn(int port, const std::string& topic) {
    test::Subscriber late(port, topic);
    std::string payload;
    test::waitUntil([&] { return late.count() > 0; }, 5s);
    for (const Received& r : late.messages()) {
        if (r.retained) {
            payload = r.payload;
        }
    }
    return payload;
}

TEST(MqttForwarder, MixedStreamArrivesOnceInOrderWithTheDocumentedMessages) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Subscriber subscriber(port, "lw/#");
    // The subscription must be in place before the first alarm goes out: a clean session gets
    // nothing that was published earlier, apart from retained values.
    ASSERT_TRUE(subscriber.waitSubscribed(5s));

    test::Forwarding forwarding(optionsFor(port), dir.file("state"));
    MqttForwarder& forwarder = forwarding.forwarder;
    const std::vector<std::string>& reports = forwarding.reports;
    forwarder.start();
    const int n = 600;
    const std::vector<AlarmEvent> events = identified(n);
    for (const AlarmEvent& e : events) {
        forwarding.writer.alarm(e);
    }
    // Both conditions are needed. A message can be with the subscriber while the broker's
    // acknowledgement is still on its way to the forwarder, so arrival alone does not mean an
    // empty outbox.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return onTopicsUnder(subscriber.messages(), "lw/alarm/").size() >=
                       static_cast<std::size_t>(n) &&
                   forwarder.pending() == 0;
        },
        30s))
        << onTopicsUnder(subscriber.messages(), "lw/alarm/").size() << " arrived";
    test::waitUntil([] { return false; }, 300ms);  // anything more would come now

    const std::vector<Received> all = subscriber.messages();
    const std::vector<Received> alarms = onTopicsUnder(all, "lw/alarm/");
    ASSERT_EQ(alarms.size(), static_cast<std::size_t>(n)) << "exactly once";
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Comparing by position checks the order as well: a swapped pair would show as two wrong
        // payloads.
        const auto& r = alarms[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.topic, alarmTopic("lw", events[static_cast<std::size_t>(i)]));
        EXPECT_EQ(r.payload, alarmPayload(events[static_cast<std::size_t>(i)]));
        EXPECT_EQ(r.qos, 1);
        EXPECT_FALSE(r.retained);
    }
    // Each alarm goes to this topic too, and there it is retained. All n come by as live messages,
    // while a later subscriber gets just the last one.
    EXPECT_EQ(onTopicsUnder(all, "lw/letzte").size(), static_cast<std::size_t>(n));
    EXPECT_EQ(retainedOn(port, "lw/letzte"), alarmPayload(events.back()));
    EXPECT_EQ(retainedOn(port, "lw/status"), "online");
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& line) {
        return line.find("verbunden") != std::string::npos;
    }));
}

TEST(MqttForwarder, BrokerAwayMidStreamLosesNothingAndKeepsTheOrder) {
    // LW_OUTAGE_SECONDS in the environment overrides the length the build gives.
    const char* seconds = std::getenv("LW_OUTAGE_SECONDS");
    // atoi turns a text that is no number into 0, which leaves no outage beyond the time the steps
    // below take.
    const auto outage =
        std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : LW_OUTAGE_SECONDS);
    test::TempDir dir;
    const int port = test::freePort();
    // The subscriber's session and its QoS 1 messages outlive the broker's restart, as a
    // receiver that must miss nothing would set it up.
    test::Broker broker(dir.path(), port, true);
    broker.start();
    auto subscriber = std::make_unique<test::Subscriber>(port, "lw/alarm/#", "receiver", false);
    ASSERT_TRUE(subscriber->waitSubscribed(5s));

    test::Forwarding forwarding(optionsFor(port), dir.file("state"), {}, 2s);
    MqttForwarder& forwarder = forwarding.forwarder;
    const std::vector<std::string>& reports = forwarding.reports;
    forwarder.start();
    const int n = 300;
    const std::vector<AlarmEvent> events = identified(n);
    // Hands in alarms from..to-1 and returns the longest single handover. The 5 ms between them
    // run the event loop and are not measured, so a hundred alarms take at least about half a
    // second.
    auto send = [&](int from, int to) {
        std::chrono::nanoseconds slowest{0};
        for (int i = from; i < to; ++i) {
            const auto start = std::chrono::steady_clock::now();
            forwarding.writer.alarm(events[static_cast<std::size_t>(i)]);
            slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
            test::waitUntil([] { return false; }, 5ms);
        }
        return slowest;
    };
    send(0, 100);
    // The first hundred must be acknowledged before the broker goes, or the count of exactly 100
    // further down would include some of them.
    ASSERT_TRUE(test::waitUntil([&] { return forwarder.pending() == 0; }, 10s));

    broker.stop();
    const auto away = std::chrono::steady_clock::now();
    ASSERT_TRUE(test::waitUntil([&] { return !forwarder.connected(); }, 5s));
    // Alarms keep coming while the broker is away; handing one in never waits for it.
    const auto slowest = send(100, 200);
    EXPECT_LT(slowest, 50ms);
    // Flushed first, so that all of alarms 100 to 199 are in the outbox when they are counted.
    forwarding.writer.flush();
    EXPECT_EQ(forwarder.pending(), 100u);
    // The time spent since the stop counts towards the outage: of 10 s with 1 s already gone, 9 s
    // are left to wait.
    test::waitUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(
                                              outage - (std::chrono::steady_clock::now() - away)));
    broker.start();
    // These come in while the forwarder may still be reconnecting or sending the backlog; they
    // must not overtake alarms 100 to 199.
    send(200, 300);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // Looks for the last alarm, 299, and not for a number of messages, as repeats after
            // the lost connection would make a count reach 300 too early.
            const auto got = streamIndexes(subscriber->messages(), n);
            return forwarder.pending() == 0 &&
                   std::find(got.begin(), got.end(), n - 1) != got.end();
        },
        20s))
        << forwarder.pending() << " still queued";
    test::waitUntil([] { return false; }, 300ms);
    expectAllInOrder(streamIndexes(subscriber->messages(), n), n);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& line) {
        return line.find("nicht erreichbar") != std::string::npos;
    }));
}

// The forwarding process: the writer and the forwarder of the program, fed by a timer.
e2e::ChildOptions child(const test::TempDir& dir, int port, int count, int intervalMs, bool drain) {
    e2e::ChildOptions options;
    // The order is the one the child's main reads. The state folder depends only on `dir`, so a
    // child started later with the same `dir` takes over the outbox of the one before.
    options.argv = {LW_FORWARD_CHILD, std::to_string(port), dir.file("state"),
                    std::to_string(count), std::to_string(intervalMs)};
    // Must stay the last argument: the child looks for it only in argv[5], right after the
    // interval.
    if (drain) {
        options.argv.push_back("--drain");
    }
    options.workDir = dir.path();
    options.environment = test::currentEnvironment();
    options.stderrPath = dir.file("child.err");
    return options;
}

TEST(MqttForwarder, ForwardsEveryAlarmOfTheKindsInArtenShownOrNot) {
    test::TempDir dir;
    MqttOptions options = optionsFor(test::freePort());
    options.fms = false;
    test::Forwarding forwarding(options, dir.file("state"));
    const std::vector<AlarmEvent> events = test::mixedEvents(3);  // ZVEI, FMS, POCSAG
    // The expected count below rests on the second alarm being the FMS one, so this is checked
    // first.
    ASSERT_EQ(events[1].kind, AlarmKind::Fms);
    int serial = 0;
    // Taken by value, since id and `shown` are changed. Each alarm goes in twice, shown and
    // hidden, under ids of its own.
    for (AlarmEvent e : events) {
        e.id = "id-" + std::to_string(++serial);
        forwarding.writer.alarm(e);
        e.id = "id-" + std::to_string(++serial);
        e.shown = false;  // hidden by the display switch of its kind
        forwarding.writer.alarm(e);
    }
    forwarding.writer.flush();
    // Three kinds twice make six alarms; the two FMS ones are left out by the option and the
    // hidden ones still count, which gives 4. No broker runs, so nothing leaves the outbox.
    EXPECT_EQ(forwarding.forwarder.pending(), 4u);
}

// A probe tests the chain up to the broker: Arten lists only the kinds received, and a probe
// goes out even when it names none of them.
TEST(MqttForwarder, ForwardsAProbeWhateverArtenLists) {
    test::TempDir dir;
    MqttOptions options = optionsFor(test::freePort());
    options.zvei = options.fms = options.pocsag = false;
    options.prefix = "wache";
    AlarmEvent probe = probeEvent({"14.12.2026", "08:15:00"}, "Leitstelle");
    probe.id = "id-probe";
    // The function that turns an alarm into an outbox message is asked directly first, for topic
    // and payload; the part below then goes through the store.
    const std::optional<OutboxMessage> message = MqttForwarder::outboxFor(options)(probe);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->topic, "wache/alarm/probe");
    EXPECT_EQ(message->payload, alarmPayload(probe));
    test::Forwarding forwarding(options, dir.file("state"));
    for (AlarmEvent e : test::mixedEvents(3)) {
        forwarding.writer.alarm(e);
    }
    forwarding.writer.alarm(probe);
    forwarding.writer.flush();
    // The three alarms of the stream are of kinds switched off, so the probe alone is pending.
    EXPECT_EQ(forwarding.forwarder.pending(), 1u);
}

TEST(MqttForwarder, StatusTurnsOfflineWhenTheProcessIsKilled) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Subscriber subscriber(port, "lw/status");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    // With a count of 0 and no --drain the child hands in nothing and stays connected until it is
    // killed.
    e2e::ChildProcess forwarding(child(dir, port, 0, 50, false));
    auto last = [&] {
        const auto all = subscriber.messages();
        return all.empty() ? std::string() : all.back().payload;
    };
    ASSERT_TRUE(test::waitUntil([&] { return last() == "online"; }, 10s));
    // SIGKILL gives the process no chance to publish anything more. The "offline" has to come from
    // the broker, as the will a client leaves with it on connecting.
    forwarding.signal(SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return last() == "offline"; }, 10s));
    EXPECT_EQ(retainedOn(port, "lw/status"), "offline");
}

TEST(MqttForwarder, KilledMidStreamSendsEveryAcceptedAlarmAfterARestart) {
    // With the broker up, the killed process leaves alarms in flight; with the broker away,
    // everything it accepted is only in the queue file.
    for (const bool brokerUp : {true, false}) {
        SCOPED_TRACE(brokerUp ? "broker up" : "broker away until the restart");
        test::TempDir dir;
        const int port = test::freePort();
        test::Broker broker(dir.path(), port);
        std::unique_ptr<test::Subscriber> subscriber;
        // Called before the first child or only after the kill, depending on the round. Either way
        // the subscription stands before the restarted child sends, as this clean session would
        // miss earlier alarms.
        auto subscribe = [&] {
            broker.start();
            subscriber = std::make_unique<test::Subscriber>(port, "lw/alarm/#");
            return subscriber->waitSubscribed(5s);
        };
        if (brokerUp) {
            ASSERT_TRUE(subscribe());
        }
        const int n = 1000;
        int accepted = -1;
        {
            e2e::ChildProcess forwarding(child(dir, port, n, 1, false));
            // Reads on until the child reports alarm 400: "accepted 400" is cut after the blank.
            // With 1000 alarms at 1 ms each, the kill falls into the middle of the stream.
            while (accepted < 400) {
                const std::optional<std::string> line = forwarding.readLine(10s);
                ASSERT_TRUE(line) << "the forwarding process stopped accepting";
                accepted = std::stoi(line->substr(line->find(' ') + 1));
            }
            forwarding.signal(SIGKILL);
            // The first child must be gone before the next one opens the same state folder.
            forwarding.waitForExit(5s);
        }
        if (!brokerUp) {
            ASSERT_TRUE(subscribe());
        }
        // A count of 0 adds no alarms, so this child sends only what was left behind and ends at
        // the first report of an empty outbox.
        e2e::ChildProcess restarted(child(dir, port, 0, 10, true));
        const std::optional<int> status = restarted.waitForExit(20s);
        ASSERT_TRUE(status) << "the queue was not drained";
        EXPECT_EQ(*status, 0) << e2e::describeWaitStatus(*status);
        test::waitUntil([] { return false; }, 300ms);
        const std::vector<int> got = streamIndexes(subscriber->messages(), n);
        // What the killed process accepted after its last line may arrive too, in order.
        const int upTo =
            std::max(accepted + 1, got.empty() ? 0 : *std::max_element(got.begin(), got.end()) + 1);
        // With 400 as the last line read and 412 as the highest arrival, alarms 0 to 412 are
        // expected. If fewer arrived than were accepted, the bound stays at 401 and the gap shows
        // as missing.
        expectAllInOrder(got, upTo);
    }
}

TEST(MqttForwarder, KilledWhileDrainingResendsAtMostOneWindowEachWithItsId) {
    test::TempDir dir;
    const int port = test::freePort();
    const int n = 1000;
    // The broker away: every alarm waits in the queue.
    {
        e2e::ChildProcess filling(child(dir, port, n, 0, false));
        std::optional<std::string> line;
        do {
            // Reads up to "accepted 999". Only then are all alarms stored, and the kill can cost
            // none of them.
            line = filling.readLine(20s);
            ASSERT_TRUE(line) << "the forwarding process stopped accepting";
        } while (*line != "accepted " + std::to_string(n - 1));
        filling.signal(SIGKILL);
        filling.waitForExit(5s);
    }
    test::Broker broker(dir.path(), port);
    broker.start();
    test::Subscriber subscriber(port, "lw/alarm/#");
    ASSERT_TRUE(subscriber.waitSubscribed(5s));
    {
        e2e::ChildProcess draining(child(dir, port, 0, 10, true));
        // 300 of 1000 have arrived, so the kill comes while the outbox is still being sent.
        ASSERT_TRUE(test::waitUntil([&] { return subscriber.count() >= 300; }, 20s));
        draining.signal(SIGKILL);
        draining.waitForExit(5s);
    }
    e2e::ChildProcess restarted(child(dir, port, 0, 10, true));
    const std::optional<int> status = restarted.waitForExit(30s);
    ASSERT_TRUE(status) << "the queue was not drained";
    test::waitUntil([] { return false; }, 300ms);

    const std::vector<Received> got = subscriber.messages();
    expectAllInOrder(streamIndexes(got, n), n);
    std::map<std::string, std::string> idOfRaw;
    std::set<std::string> ids;
    for (const Received& r : got) {
        const QJsonObject json =
            QJsonDocument::fromJson(QByteArray::fromStdString(r.payload)).object();
        const std::string raw = json["raw"].toString().toStdString();
        const std::string id = json["id"].toString().toStdString();
        // 36 characters is the length of an id such as 0193c1f2-7a3b-7c4d-9e8f-0123456789ab,
        // hyphens included.
        EXPECT_EQ(id.size(), 36u) << r.payload;
        // emplace inserts only when the server line is new. For a repeat `first` is false and `at`
        // points to the id seen before, which must be the same one.
        const auto [at, first] = idOfRaw.emplace(raw, id);
        EXPECT_EQ(at->second, id) << "sent again with another id: " << raw;
        if (first) {
            // Only first sights go into the set; a repeat would find its own id there and fail
            // wrongly.
            EXPECT_TRUE(ids.insert(id).second) << "two alarms with one id: " << id;
        }
    }
    // Messages minus different alarms: 1040 messages for 1000 alarms would mean 40 sent again.
    const std::size_t again = got.size() - idOfRaw.size();
    RecordProperty("sent_again", static_cast<int>(again));
    std::printf("sent again after the kill: %zu\n", again);
    // At most the alarms with the broker when it was killed: one window.
    EXPECT_LE(again, 64u);
}

}  // namespace
}  // namespace lw
