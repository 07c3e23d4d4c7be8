// leitwerk-central-bench: forwarding to the central PostgreSQL history in figures. A server of
// its own (initdb into a temporary folder, as the tests start it), one station's writer and
// sync: alarms per second while a stream arrives (from the first alarm handed over to the
// server's last commit), and a backlog drained after the server was away (all alarms stored
// locally first, then the sync started).
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "../tests/store/central_station.h"
#include "../tests/store/postgres_fixture.h"
#include "../tests/store/store_fixture.h"
#include "alarms/alarm_id.h"

namespace {

// Measures two ways for alarms to reach the server and holds one of them against this goal. First
// a station takes a stream, with the clock running from the first alarm handed over. Then a second
// station fills its local store while its sync is not yet started, and the clock runs from the
// start of that sync. Both parts poll the sync's counter of sent alarms. The stream's rate is
// printed for information; the backlog's rate decides the result.
constexpr double kGoal = 5000;  // alarms per second

const char* const kUsage =
    "Usage: leitwerk-central-bench [--alarms N]\n"
    "  --alarms N   alarms per measurement (default 100000)\n";

// The code keeps five digits and repeats after 90000 alarms: n = 0 gives 10000, n = 89999 gives
// 99999, n = 90000 gives 10000 again, with the same text. Date and time are fixed, so the id has
// to tell such repeats apart.
lw::AlarmEvent alarm(lw::AlarmIdSource& ids, int n) {
    const std::string code = std::to_string(10000 + n % 90000);
    lw::AlarmEvent e = lw::test::zvei(code, {"14.12.2026", "10:00:00"}, ids.next());
    e.text = "Brand Hauptstrasse " + std::to_string(n % 200);
    return e;
}

// Asks `done` before looking at the clock. The sleep between two questions can lengthen a measured
// time by about 2 ms, little against runs of seconds.
bool waitFor(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--alarms" && i + 1 < argc) {
            count = std::atoi(argv[++i]);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    lw::test::PostgresServer pg;
    // As a real server runs: every commit on the disk.
    pg.setDurable(true);
    // An empty string means that the server is up.
    if (const std::string failed = pg.start(); !failed.empty()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", failed.c_str());
        return 1;
    }
    lw::AlarmIdSource ids;
    // Runs on through both parts: with 100000 alarms the backlog begins at n = 100000, code 20000.
    int serial = 0;
    bool missed = false;
    {
        lw::test::Lines lines;
        lw::test::Station station(pg.server("Bank Nord"), lines);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i) {
            station.writer->alarm(alarm(ids, serial++));
        }
        // The hand-over alone; the same timer runs on until the last alarm is sent.
        const qint64 handed = timer.elapsed();
        if (!waitFor([&] { return station.central->sent() >= static_cast<std::uint64_t>(count); },
                     600)) {
            std::fprintf(stderr, "stream: only %llu of %d sent\n",
                         static_cast<unsigned long long>(station.central->sent()), count);
            return 1;
        }
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        std::printf(
            "stream:  %d alarms handed over in %lld ms, all on the server after %.2f s: "
            "%.0f alarms/s\n",
            count, static_cast<long long>(handed), seconds, count / seconds);
    }
    {
        lw::test::Lines lines;
        lw::CentralSync::Options sync;
        // Declared before the sync and the writer that work in it, so it is removed after both are
        // gone.
        QTemporaryDir folder;
        sync.folder = folder.path().toStdString();
        sync.server = pg.server("Bank Sued");
        lw::CentralSync central(sync);
        lw::HistoryWriter::Options options;
        options.folder = folder.path().toStdString();
        options.central = true;
        lw::HistoryWriter writer(options);
        for (int i = 0; i < count; ++i) {
            writer.alarm(alarm(ids, serial++));
        }
        // Storing locally ends before the clock starts, so its cost stays out of the backlog's
        // rate.
        writer.flush();
        QElapsedTimer timer;
        timer.start();
        central.start(writer.centralAcknowledger());
        if (!waitFor([&] { return central.sent() >= static_cast<std::uint64_t>(count); }, 600)) {
            std::fprintf(stderr, "backlog: only %llu of %d sent\n",
                         static_cast<unsigned long long>(central.sent()), count);
            return 1;
        }
        const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
        std::printf("backlog: %d waiting alarms on the server after %.2f s: %.0f alarms/s\n", count,
                    seconds, count / seconds);
        // 100000 alarms in 20 s are 5000/s and meet the goal; in 25 s they are 4000/s and miss it.
        missed = missed || count / seconds < kGoal;
    }
    std::printf("goal: >= %.0f alarms/s: %s\n", kGoal, missed ? "missed" : "met");
    return missed ? 1 : 0;
}
