// leitwerk-web-bench: the web server as the program runs it, in one process with its clients:
// 200 live clients each receiving every alarm of a burst of 1,000, the memory one connected
// client costs, and /api/alarme?suche= on the large store of leitwerk-history-bench.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "../tests/web/fake_backend.h"
#include "../tests/web/web_client.h"
#include "alarms/alarm_id.h"
#include "bench_run.h"
#include "resident_memory.h"
#include "web/web_api.h"

namespace {

using lw::bench::fail;
using lw::bench::percentile;

const char* const kUsage =
    "Usage: leitwerk-web-bench [--clients N] [--alarms N] [--store DIR]\n"
    "       leitwerk-web-bench --hold PORT [--clients N]\n"
    "  --hold PORT  only keep N live clients on the web server at PORT until ended (for\n"
    "               leitwerk-latency --web-clients); prints how many alarms each got\n"
    "  --clients N  live clients (default 200)\n"
    "  --alarms N   alarms of the burst (default 1000)\n"
    "  --store DIR  the large store leitwerk-history-bench made (default\n"
    "               /tmp/leitwerk-history-bench); missing: no query figures\n";

// Builds the POCSAG event by hand instead of parsing it. The raw text still keeps the positions
// pocsagEvent reads, counted from 1: channel at 16, address from 18, function at 26. The running
// number makes every text differ, while the stamp stays the same.
lw::AlarmEvent alarmNumber(int i, lw::AlarmIdSource& ids) {
    lw::AlarmEvent e;
    e.kind = lw::AlarmKind::Pocsag;
    e.code = "1234567";
    e.function = 1;
    e.subAddress = 'B';
    e.stamp = {"03.01.2027", "08:00:00"};
    e.text = "Brand in Wohnung, Hauptstrasse " + std::to_string(i);
    e.raw = "320:2027-01-03 3 1234567 1 " + e.text;
    e.id = ids.next();
    return e;
}

// Keeps `clients` live clients on a running program's web server, reconnecting any that
// drops, until the process is ended; a line per second with what they got.
int hold(int port, long clients) {
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    long messages = 0;
    const QUrl url("ws://127.0.0.1:" + QString::number(port) + "/api/live");
    for (long i = 0; i < clients; ++i) {
        auto socket = std::make_unique<QWebSocket>();
        QWebSocket* raw = socket.get();
        // One running total for all sockets together. It is captured by reference, which works
        // because this function stays in exec() while messages arrive.
        QObject::connect(raw, &QWebSocket::textMessageReceived, [&messages] { ++messages; });
        // The socket itself is the context object, so Qt drops the handler and a pending timer
        // with it and neither can run on a destroyed socket.
        QObject::connect(raw, &QWebSocket::disconnected, raw, [raw, url] {
            // The pause keeps a server that is down or restarting from being hit by reconnects in
            // a tight loop.
            QTimer::singleShot(200, raw, [raw, url] { raw->open(url); });
        });
        raw->open(url);
        sockets.push_back(std::move(socket));
    }
    QTimer report;
    // The connected count is taken afresh each second, while the messages are the sum since the
    // start, not those of the last second.
    QObject::connect(&report, &QTimer::timeout, [&] {
        const long connected = std::count_if(sockets.begin(), sockets.end(), [](const auto& s) {
            return s->state() == QAbstractSocket::ConnectedState;
        });
        std::printf("%ld connected, %ld messages\n", connected, messages);
        // Output into a pipe or file is buffered in blocks. As the process runs until it is ended
        // from outside, unflushed lines could be lost.
        std::fflush(stdout);
    });
    report.start(1000);
    return QCoreApplication::exec();
}

// Measures in a fixed order: memory per client, then the burst over the same connections, then the
// queries once those are closed. A missed goal is only counted, so the later figures are still
// taken and the exit code reports it at the end.
int run(int argc, char** argv) {
    lw::bench::BenchOptions basics;
    long clients = 200;
    long holdPort = 0;
    long alarms = 1000;
    std::string store = "/tmp/leitwerk-history-bench";
    lw::bench::readBenchOptions(
        argc, argv, kUsage, basics, [](std::string_view) { return false; },
        [&](std::string_view option, const char* value) {
            if (option == "--clients") {
                clients = lw::bench::numberOption(value, 1, 200, option);
            } else if (option == "--alarms") {
                alarms = lw::bench::numberOption(value, 1, 1'000'000, option);
            } else if (option == "--store") {
                store = value;
            } else if (option == "--hold") {
                holdPort = lw::bench::numberOption(value, 1, 65535, option);
            } else {
                return false;
            }
            return true;
        });
    // Zero means the option was not given, since it accepts 1 to 65535. This comes before the
    // backend and server are made, so hold mode starts no server of its own.
    if (holdPort != 0) {
        return hold(static_cast<int>(holdPort), clients);
    }
    int missed = 0;
    // Gives the word to print and also counts a miss, so it is to be called once per goal.
    const auto goal = [&missed](bool met) {
        missed += met ? 0 : 1;
        return met ? "ok" : "MISSED";
    };
    lw::test::FakeBackend backend(store);
    lw::WebOptions options;
    // Port 0 lets the system pick a free port; the clients below ask api.port() for the real one.
    options.port = 0;
    lw::WebApi api(options, backend);
    if (const lw::Result<> started = api.start(); !started) {
        fail(started.error());
    }

    // Taken with the server already started, so that its fixed cost is not charged to the clients.
    const long before = lw::bench::residentBytes();
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // Sized once, before the handlers that index into it are connected; each handler holds its own
    // i by value.
    std::vector<long> received(static_cast<std::size_t>(clients), 0);
    for (long i = 0; i < clients; ++i) {
        sockets.push_back(std::make_unique<QWebSocket>());
        QObject::connect(sockets.back().get(), &QWebSocket::textMessageReceived,
                         [&received, i] { ++received[static_cast<std::size_t>(i)]; });
        sockets.back()->open(QUrl("ws://127.0.0.1:" + QString::number(api.port()) + "/api/live"));
        // Connecting in groups of 50 bounds the handshakes pending at once. With 120 clients it
        // waits at 50 and 100, and the wait after the loop covers the last 20.
        if (i % 50 == 49 &&
            !lw::test::waitFor([&] { return api.liveClients() == std::size_t(i + 1); }, 10000)) {
            fail("not every live client was taken");
        }
    }
    if (!lw::test::waitFor([&] { return api.liveClients() == std::size_t(clients); }, 10000)) {
        fail("not every live client was taken");
    }
    const long after = lw::bench::residentBytes();
    // Both ends live in this process: the figure is the server's side and the client's.
    const double perClient = static_cast<double>(after - before) / static_cast<double>(clients);
    // A growth of 12,800 KiB over 200 clients gives 64.0 KiB, which still meets the aim.
    std::printf(
        "memory per connected live client (server and client end): %.1f KiB "
        "[aim <= 64: %s]\n",
        perClient / 1024.0, goal(perClient <= 64 * 1024));

    lw::AlarmIdSource ids;
    QElapsedTimer burst;
    burst.start();
    for (long i = 0; i < alarms; ++i) {
        api.alarm(alarmNumber(static_cast<int>(i), ids));
        // Server and clients share this thread's event loop, so without these turns the deliveries
        // would pile up until the loop ends. It runs at i = 0, 50, 100 and so on.
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
        }
    }
    const bool all = lw::test::waitFor(
        [&] {
            return std::all_of(received.begin(), received.end(),
                               [alarms](long n) { return n >= alarms; });
        },
        60000);
    // The time runs from before the first alarm until the last client has its share, or the wait
    // gives up. 1,000 alarms to 200 clients in 4,000 ms print as 50,000 deliveries/s.
    const double burstMs = static_cast<double>(burst.nsecsElapsed()) / 1e6;
    const long short_ =
        std::count_if(received.begin(), received.end(), [alarms](long n) { return n < alarms; });
    std::printf(
        "burst of %ld alarms to %ld live clients: every client got every alarm: %s, "
        "%.0f ms, %.0f deliveries/s [goal: all: %s]\n",
        alarms, clients, all ? "yes" : "no", burstMs,
        static_cast<double>(alarms * clients) / (burstMs / 1000.0), goal(all));
    if (short_ > 0) {
        std::printf("  %ld clients short\n", short_);
    }
    std::printf("live clients still connected: %zu of %ld\n", api.liveClients(), clients);

    // The connections' bound is 200: the live clients go before the queries.
    sockets.clear();
    // The server notices the closed sockets only as events are handled, so wait until it has let
    // go of them before the HTTP client connects.
    lw::test::waitFor([&] { return api.connections() == 0; });
    lw::test::WebClient http(api.port());
    // A status other than 200 or an empty list both count as no store. The exit code then rests on
    // the goals checked so far.
    if (http.get("/api/alarme?max=1").status != 200 ||
        lw::test::WebClient(api.port()).get("/api/alarme?max=1").body == "[]") {
        std::printf("no store in %s: no query figures\n", store.c_str());
        return missed == 0 ? 0 : lw::bench::kGoalsMissed;
    }
    const char* const words[] = {"Brand", "Wohnung", "Keller", "Rauch", "Notfall", "Wasser"};
    std::vector<double> ms;
    // Thirty requests over six words ask for each word five times.
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        const lw::test::WebAnswer answer =
            http.get(QString("/api/alarme?suche=") + words[i % std::size(words)]);
        if (answer.status != 200) {
            fail("GET /api/alarme?suche= answered " + std::to_string(answer.status));
        }
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    // Sorting makes back() the slowest request. The goal is judged on that one, so a single answer
    // above 150 ms misses it.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "GET /api/alarme?suche=<word> (newest 100) on the store: p50 %.1f ms, p95 %.1f ms, "
        "max %.1f ms [goal <= 150: %s]\n",
        percentile(ms, 50), percentile(ms, 95), ms.back(), goal(ms.back() <= 150));
    return missed == 0 ? 0 : lw::bench::kGoalsMissed;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the sockets and timers in run(), which need its event loop.
    QCoreApplication app(argc, argv);
    return lw::bench::benchMain("leitwerk-web-bench", [&] { return run(argc, argv); });
}
