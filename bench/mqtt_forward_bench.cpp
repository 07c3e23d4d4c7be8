// leitwerk-mqtt-bench: alarms through the history writer's outbox and the MQTT forwarder to a
// real Mosquitto broker on a free port of 127.0.0.1, received by real subscribers in this
// process.
//   throughput  N alarms handed in at once, until every subscriber has all of them;
//               with 1 and with 50 subscribers
//   latency     alarms handed in at a steady rate; the writer's alarm() to the subscriber's
//               callback,
//               median and 99th percentile
//   memory      the resident memory of this process while 1,000,000 alarms go through
// Usage: leitwerk-mqtt-bench [ALARMS_FOR_THROUGHPUT] [ALARMS_FOR_MEMORY]
#include <mosquitto.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "../tests/forward/broker.h"
#include "../tests/forward/forwarding_fixture.h"
#include "../tests/support/alarm_events.h"
#include "../tests/support/temp_dir.h"
#include "mqtt_receiver.h"
#include "resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;
using lw::bench::MqttReceiver;
using namespace std::chrono_literals;

// Has to agree with the prefix in options(): with another prefix there, the receivers would count
// nothing.
constexpr const char* kFilter = "lw/alarm/#";

// Runs the event loop until `done`: unlike a poll with sleeps, the forwarder's queued calls
// run as soon as they arrive.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // Without this, a condition already met would still cost a first timer tick of about 1 ms;
    // latency() relies on it when an alarm is already due.
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer check;
    const auto end = Clock::now() + timeout;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // Passing the deadline ends the loop without an error: the caller learns of it only from
        // the result, for which the condition is asked once more.
        if (done() || Clock::now() > end) {
            loop.quit();
        }
    });
    check.start(1);
    loop.exec();
    return done();
}

lw::MqttOptions options(int port) {
    lw::MqttOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.prefix = "lw";
    o.clientId = "lw-bench";
    // Ten times the 1,000,000 alarms memory() sends by default, so a run of the usual size stays
    // well below the limit.
    o.queueLimit = 10'000'000;
    return o;
}

// Events in sending order, with a way back from an alarm's raw line to its position, by which
// latency() pairs an arrival with its sending time.
struct Stream {
    std::vector<lw::AlarmEvent> events;
    std::unordered_map<std::string, int> index;
};

Stream stream(int n) {
    Stream s;
    s.events = lw::test::mixedEvents(n);
    for (int i = 0; i < n; ++i) {
        s.events[static_cast<std::size_t>(i)].id = "alarm-" + std::to_string(i);
        // A raw line that occurs twice keeps the later position, so the lookup is exact only for
        // distinct lines.
        s.index[s.events[static_cast<std::size_t>(i)].raw] = i;
    }
    return s;
}

void throughput(int port, const lw::test::TempDir& dir, const Stream& s, int subscribers) {
    const int n = static_cast<int>(s.events.size());
    std::vector<std::unique_ptr<MqttReceiver>> receivers;
    for (int i = 0; i < subscribers; ++i) {
        receivers.push_back(std::make_unique<MqttReceiver>(port, kFilter));
    }
    // The subscriptions have to stand before the first alarm leaves: the receivers use clean
    // sessions, so the broker keeps nothing for one that comes late.
    waitFor(
        [&] {
            return std::all_of(receivers.begin(), receivers.end(),
                               [](const auto& r) { return r->subscribed(); });
        },
        20s);
    // Each run has its own queue file, queue-1 or queue-50, so the second does not start with what
    // the first left.
    lw::test::Forwarding forwarding(options(port),
                                    dir.file("queue-" + std::to_string(subscribers)));
    lw::MqttForwarder& forwarder = forwarding.forwarder;
    forwarder.start();
    waitFor([&] { return forwarder.connected(); }, 10s);
    const auto start = Clock::now();
    // The event loop gets no turn in here, so handedIn shows what alarm() costs its caller, while
    // the throughput clock runs on to the last arrival.
    for (const lw::AlarmEvent& e : s.events) {
        forwarding.writer.alarm(e);
    }
    const auto handedIn = Clock::now();
    const bool all = waitFor(
        [&] {
            // At least n rather than exactly n, as QoS 1 may deliver a message more than once.
            return std::all_of(receivers.begin(), receivers.end(),
                               [n](const auto& r) { return r->count() >= n; });
        },
        600s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The rate counts alarms, not deliveries: 20,000 alarms in 4 s are 5,000 alarms/s, even when
    // 50 subscribers received 1,000,000 messages between them.
    std::printf(
        "throughput, %2d subscriber(s): %d alarms in %.2f s = %.0f alarms/s (%s); "
        "handing all in took %.1f ms\n",
        subscribers, n, seconds, n / seconds, all ? "all arrived" : "NOT ALL ARRIVED",
        std::chrono::duration<double, std::milli>(handedIn - start).count());
}

void latency(int port, const lw::test::TempDir& dir, const Stream& s, int rate) {
    const int n = static_cast<int>(s.events.size());
    // The server's line identifies the alarm.
    std::vector<Clock::time_point> arrival(static_cast<std::size_t>(n));
    // The callback fills arrival on the network thread. The vector is declared before the receiver
    // and so outlives that thread, which the receiver's destructor waits for.
    MqttReceiver receiver(port, kFilter, [&](std::string_view payload, Clock::time_point at) {
        const auto it = s.index.find(std::string(lw::bench::jsonText(payload, "raw")));
        if (it != s.index.end()) {
            arrival[static_cast<std::size_t>(it->second)] = at;
        }
    });
    waitFor([&] { return receiver.subscribed(); }, 10s);
    lw::test::Forwarding forwarding(options(port), dir.file("queue-latency"));
    lw::MqttForwarder& forwarder = forwarding.forwarder;
    forwarder.start();
    waitFor([&] { return forwarder.connected(); }, 10s);
    std::vector<Clock::time_point> sent(static_cast<std::size_t>(n));
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        // Due times count from the start, not from the previous alarm, so one late alarm does not
        // shift the rest: at 500 alarms/s the period is 2 ms and alarm 100 is due at 200 ms.
        waitFor([&] { return Clock::now() >= start + i * period; }, 10s);
        // Taken after the wait, so that lateness in the pacing does not count as latency.
        sent[static_cast<std::size_t>(i)] = Clock::now();
        forwarding.writer.alarm(s.events[static_cast<std::size_t>(i)]);
    }
    // The atomic count rises only after the callback has run, so the arrival times of the counted
    // messages can be read here without a lock.
    waitFor([&] { return receiver.count() >= n; }, 60s);
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        ms.push_back(std::chrono::duration<double, std::milli>(
                         arrival[static_cast<std::size_t>(i)] - sent[static_cast<std::size_t>(i)])
                         .count());
    }
    std::sort(ms.begin(), ms.end());
    // The percentiles are plain elements of the sorted list, without interpolation: of 2,000
    // values the median is element 1000 and p99 element 1980.
    std::printf("latency at %d alarms/s, %d alarms: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                rate, n, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back());
}

void memory(int port, const lw::test::TempDir& dir, int n) {
    MqttReceiver receiver(port, kFilter);
    waitFor([&] { return receiver.subscribed(); }, 10s);
    lw::test::Forwarding forwarding(options(port), dir.file("queue-memory"));
    lw::MqttForwarder& forwarder = forwarding.forwarder;
    forwarder.start();
    waitFor([&] { return forwarder.connected(); }, 10s);
    // These 3,000 events are used in turn with fresh ids, so the input itself takes no more memory
    // as n grows.
    std::vector<lw::AlarmEvent> events = lw::test::mixedEvents(3000);
    const int step = n / 10;
    std::printf("memory, %d alarms through the forwarder (resident, MiB):", n);
    for (int i = 0; i < n; ++i) {
        lw::AlarmEvent& e = events[static_cast<std::size_t>(i % 3000)];
        e.id = "alarm-" + std::to_string(i);
        forwarding.writer.alarm(e);
        // Sending pauses above 2,000 pending alarms and resumes below 500. This bounds the backlog
        // and gives the event loop its turns, which the loop otherwise lacks.
        if (forwarder.pending() > 2000) {
            waitFor([&] { return forwarder.pending() < 500; }, 60s);
        }
        if ((i + 1) % step == 0) {
            // Each reading waits for the queue to drain, so that readings compare like with like;
            // for 1,000,000 alarms they are 100,000 apart. The receiver lives in this process and
            // is part of the figure.
            waitFor([&] { return forwarder.pending() == 0; }, 60s);
            std::printf(" %.1f", static_cast<double>(lw::bench::residentBytes()) / (1 << 20));
            std::fflush(stdout);
        }
    }
    waitFor([&] { return receiver.count() >= n; }, 60s);
    std::printf("\n  (%ld received)\n", receiver.count());
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the first waitFor(), whose event loop and timer depend on it.
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int big = argc > 2 ? std::atoi(argv[2]) : 1'000'000;
    mosquitto_lib_init();
    lw::test::TempDir dir;
    const int port = lw::test::freePort();
    // Declared after the directory, so the broker is destroyed before the directory it was given.
    lw::test::Broker broker(dir.path(), port);
    broker.start();
    const Stream s = stream(n);
    throughput(port, dir, s, 1);
    throughput(port, dir, s, 50);
    // A shorter stream of its own: 2,000 alarms at 500 alarms/s take about 4 s.
    latency(port, dir, stream(2000), 500);
    memory(port, dir, big);
    return 0;
}
