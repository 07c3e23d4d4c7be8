// leitwerk-history-bench: the alarm history (verlauf.db) in figures. Inserts per second through
// the real writer, the cost of handing an alarm over on the event thread, query times on a
// large store (generated once into a folder that later runs reuse), leitwerk --verlauf as a
// whole process, and bytes on disk per alarm.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "alarms/alarm_id.h"
#include "bench_run.h"
#include "store/history_query.h"
#include "store/history_writer.h"

namespace {

using lw::AlarmEvent;
using lw::AlarmKind;
using lw::bench::fail;
using lw::bench::percentile;

// Generates alarms from a seeded random source, writes them through the history writer and times
// what the store then delivers. A scratch store gives the insert rate and the hand-over times; a
// second store, kept between runs, is filled up to the wanted size and then serves the size
// figure, three kinds of query and the runs of the whole program. The order matters: the store's
// real count is read after filling, and the queries draw their times from the span that count
// covers. Missed goals are counted along the way and decide the exit code.
const char* const kUsage =
    "Usage: leitwerk-history-bench [--alarms N] [--store DIR] [--inserts N] [--bin-dir DIR]\n"
    "  --alarms N   alarms in the large store (default 10000000)\n"
    "  --store DIR  folder of the large store, made once and reused (default\n"
    "               /tmp/leitwerk-history-bench)\n"
    "  --inserts N  alarms for the insert rate (default 200000)\n";

// Both the alarm texts and the word queries draw from this list. A POCSAG alarm gets four draws
// from 15 words, so a given word is in about 24 % of those alarms and about 7 % of the store: some
// 720,000 hits in ten million, far more than the 1,000 a query asks for.
const char* const kWords[] = {"Brand",  "Wohnung", "Person", "Verkehrsunfall", "Müller",
                              "Straße", "Keller",  "Rauch",  "Hauptstraße",    "Notfall",
                              "Tier",   "Wasser",  "Sturm",  "Baum",           "Öl"};

// Makes a repeatable sequence of alarms: the seed is fixed, and each alarm takes its draws in a
// fixed order (id, kind, code, then the fields of its kind). One draw more or less changes every
// alarm after it, and with them the contents of a newly made store.
struct Feed {
    std::mt19937_64 random{20241214};
    std::int64_t startMs = 0;
    std::int64_t stepMs = 1000;
    // Number of the next alarm, which sets its time: startMs + serial * stepMs. Setting it before
    // the first call continues an existing store.
    std::int64_t serial = 0;
    lw::AlarmIdSource ids;

    AlarmEvent next() {
        AlarmEvent e;
        const std::int64_t ms = startMs + serial * stepMs;
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
        // Date and time are written in the machine's local time zone, while the id gets the
        // milliseconds themselves.
        e.stamp = {t.toString("dd.MM.yyyy").toStdString(), t.toString("hh:mm:ss").toStdString()};
        e.id = ids.next(ms, random());
        ++serial;
        e.channel = 1;
        // Three in ten are ZVEI (0 to 2), four in ten FMS (3 to 6) and three in ten POCSAG (7 to
        // 9).
        const unsigned kind = random() % 10;
        char code[16];
        if (kind < 3) {
            e.kind = AlarmKind::Zvei;
            // Multiples of 50 from 00000 to 99950, so 2000 different codes: a draw of 24 gives
            // 01200.
            std::snprintf(code, sizeof code, "%05u", static_cast<unsigned>(random() % 2000) * 50);
            e.alarmType = '1';
        } else if (kind < 7) {
            e.kind = AlarmKind::Fms;
            // Codes run from 62350000 to 62352999; the code queries in run() draw from the same
            // range and must change with it.
            std::snprintf(code, sizeof code, "6235%04u", static_cast<unsigned>(random() % 3000));
            e.status = static_cast<char>('0' + random() % 10);
            e.direction = '0';
            e.tki = '0';
        } else {
            e.kind = AlarmKind::Pocsag;
            std::snprintf(code, sizeof code, "%07u",
                          1200000 + static_cast<unsigned>(random() % 5000));
            e.function = static_cast<int>(random() % 4);
            // Keeps letter and number in step: function 0 is A, 3 is D.
            e.subAddress = static_cast<char>('A' + e.function);
            for (int w = 0; w < 4; ++w) {
                // The words stand in the source as UTF-8, while the alarm's text is built in
                // Latin-1, one byte for each umlaut. The blank comes before each word but the
                // first.
                e.text += std::string(w ? " " : "") +
                          QString::fromUtf8(kWords[random() % std::size(kWords)])
                              .toLatin1()
                              .toStdString();
            }
        }
        e.code = code;
        e.line = "SK1: " + e.code + "                 " + e.stamp.date + " - " + e.stamp.time;
        e.lines = {e.line};
        e.raw = "300:" + e.stamp.date + " 1 " + e.code;
        return e;
    }
};

// Gives 0 when the database is missing, cannot be opened or has no alarm table, so run() then
// fills the store from the start.
std::int64_t storeCount(const QString& folder) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_count");
    db.setDatabaseName(QDir(folder).filePath("verlauf.db"));
    std::int64_t count = 0;
    // The file is looked for first because SQLite would create an empty database on opening a
    // missing one.
    if (QFileInfo::exists(db.databaseName()) && db.open()) {
        QSqlQuery q(db);
        if (q.exec("SELECT count(*) FROM alarm") && q.next()) {
            count = q.value(0).toLongLong();
        }
    }
    // Qt wants no handle or query left on a connection when it is removed. The query has ended
    // with its block; this lets go of the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("bench_count");
    return count;
}

// Hands `count` alarms to a writer in `folder`, waiting for it every 20,000 so that memory
// stays bounded. Returns the seconds taken and fills the hand-over times (µs) when given.
double feedWriter(const QString& folder, Feed& feed, std::int64_t count,
                  std::vector<double>* handOver) {
    lw::HistoryWriter::Options options;
    options.folder = folder.toStdString();
    options.report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    QElapsedTimer total;
    total.start();
    {
        // The writer lives in a block of its own so that the time includes its shutdown as well as
        // the flushes.
        lw::HistoryWriter writer(options);
        std::vector<AlarmEvent> chunk;
        for (std::int64_t done = 0; done < count;) {
            // Alarms are made before any of the chunk is handed over, so the single hand-over
            // times contain no generation. The total does contain it, which is why run() subtracts
            // generationSeconds(). A count of 50,000 goes in chunks of 20,000, 20,000 and 10,000.
            chunk.clear();
            for (int i = 0; i < 20000 && done + i < count; ++i) {
                chunk.push_back(feed.next());
            }
            for (const AlarmEvent& e : chunk) {
                if (handOver != nullptr) {
                    const auto t0 = std::chrono::steady_clock::now();
                    writer.alarm(e);
                    handOver->push_back(std::chrono::duration<double, std::micro>(
                                            std::chrono::steady_clock::now() - t0)
                                            .count());
                } else {
                    writer.alarm(e);
                }
            }
            done += static_cast<std::int64_t>(chunk.size());
            writer.flush();
            // Progress appears once per million, which works because 1,000,000 is a multiple of
            // the chunk size: it is reached after 50 chunks.
            if (handOver == nullptr && done % 1000000 == 0) {
                std::fprintf(stderr, "  %lld alarms in the store\n", static_cast<long long>(done));
            }
        }
    }
    return static_cast<double>(total.nsecsElapsed()) / 1e9;
}

// Generating the alarms costs time too: the rate counts only the writer's part.
double generationSeconds(std::int64_t count) {
    // A fresh feed has the same seed as the one in the insert run, so it makes the same random
    // draws and does the same formatting work.
    Feed feed;
    QElapsedTimer t;
    t.start();
    for (std::int64_t i = 0; i < count; ++i) {
        const AlarmEvent e = feed.next();
        (void)e;
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Times are in milliseconds.
struct Timing {
    double p50 = 0;
    double p95 = 0;
    std::size_t rows = 0;
};

// Opens the store once, outside the timing, and lets `filterFor` build a filter for each run from
// its index, so that one series can mix different filters.
Timing timeQuery(const QString& folder, const std::function<lw::HistoryFilter(int)>& filterFor,
                 int runs) {
    lw::HistoryQuery query(folder.toStdString());
    if (const lw::Result<> opened = query.open(); !opened) {
        // The code below counts on fail() not returning, here and after a failed query.
        fail(opened.error());
    }
    std::vector<double> ms;
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const lw::Result<std::vector<lw::HistoryAlarm>> rows = query.find(filterFor(i));
        if (!rows) {
            fail(rows.error());
        }
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        timing.rows = rows->size();
    }
    // Sorted because the percentiles are taken by position.
    std::sort(ms.begin(), ms.end());
    timing.p50 = percentile(ms, 50);
    timing.p95 = percentile(ms, 95);
    return timing;
}

int run(int argc, char** argv) {
    lw::bench::BenchOptions basics;
    long alarms = 10'000'000;
    long inserts = 200'000;
    std::string storeDir = "/tmp/leitwerk-history-bench";
    // The lambda returns false for an option it does not know. At least 1000 alarms are required
    // in both counts, so the lists and divisions below never meet an empty run.
    lw::bench::readBenchOptions(
        argc, argv, kUsage, basics, [](std::string_view) { return false; },
        [&](std::string_view option, const char* value) {
            if (option == "--alarms") {
                alarms = lw::bench::numberOption(value, 1000, 100'000'000, option);
            } else if (option == "--inserts") {
                inserts = lw::bench::numberOption(value, 1000, 10'000'000, option);
            } else if (option == "--store") {
                storeDir = value;
            } else {
                return false;
            }
            return true;
        });
    int missed = 0;
    // Counts a miss and returns the word to print in one go, so it must be called exactly once for
    // each goal.
    const auto goal = [&missed](bool met) {
        missed += met ? 0 : 1;
        return met ? "ok" : "MISSED";
    };

    // Inserts through the real writer, into a new store.
    {
        lw::bench::ScratchFolder scratch("leitwerk-history-insert", basics.keep);
        const QString folder = QString::fromStdString(scratch.path().string());
        Feed feed;
        feed.startMs = QDateTime::currentMSecsSinceEpoch();
        std::vector<double> handOver;
        handOver.reserve(static_cast<std::size_t>(inserts));
        const double seconds = feedWriter(folder, feed, inserts, &handOver);
        const double making = generationSeconds(inserts);
        // With 200,000 alarms, 3 s in all and 1 s for making them, the rate is 100,000/s. The
        // lower bound keeps the divisor above zero if both times come out nearly equal.
        const double rate = static_cast<double>(inserts) / std::max(1e-9, seconds - making);
        std::sort(handOver.begin(), handOver.end());
        std::printf(
            "inserts through the writer: %.0f/s (%ld alarms, %.2f s, of which %.2f s "
            "making the alarms) [goal >= 50000: %s]\n",
            rate, inserts, seconds, making, goal(rate >= 50000));
        // The list was sorted above, so its last value is the maximum.
        std::printf("hand-over on the event thread: p50 %.2f us, p99.9 %.2f us, max %.1f us\n",
                    percentile(handOver, 50), percentile(handOver, 99.9), handOver.back());
    }

    // The large store, made once.
    const QString folder = QString::fromStdString(storeDir);
    QDir().mkpath(folder);
    Feed feed;
    // One alarm every 3 seconds: ten million cover about a year.
    feed.stepMs = 3000;
    feed.startMs =
        QDateTime::fromString("01.01.2025 00:00:00", "dd.MM.yyyy hh:mm:ss").toMSecsSinceEpoch();
    const std::int64_t present = storeCount(folder);
    // A store is filled up but never cut down: with ten million alarms present, a smaller --alarms
    // changes nothing and the figures below are for all ten million.
    if (present < alarms) {
        std::fprintf(stderr, "making the store of %ld alarms in %s (once) ...\n", alarms,
                     storeDir.c_str());
        // The new alarms go on in time right after the last one present; the random draws start
        // again from the seed.
        feed.serial = present;
        const double seconds = feedWriter(folder, feed, alarms - present, nullptr);
        std::fprintf(stderr, "  took %.0f s\n", seconds);
    }
    const std::int64_t count = storeCount(folder);
    // Ten million steps of 3 s end about 347 days after the start.
    const std::int64_t endMs = feed.startMs + count * feed.stepMs;
    qint64 bytes = 0;
    // The write-ahead log counts too, since it can hold pages not yet moved into the main file. If
    // it does not exist, its size is 0.
    for (const char* name : {"verlauf.db", "verlauf.db-wal"}) {
        bytes += QFileInfo(QDir(folder).filePath(name)).size();
    }
    std::printf(
        "store: %lld alarms, %.1f MB, %.0f bytes per alarm with the word index "
        "[aim <= 300: %s]\n",
        static_cast<long long>(count), static_cast<double>(bytes) / 1e6,
        static_cast<double>(bytes) / static_cast<double>(count),
        goal(static_cast<double>(bytes) / static_cast<double>(count) <= 300));

    // A fixed seed of its own, so the same store gets the same series of queries in each run.
    std::mt19937_64 random(7);
    const auto someTime = [&] {
        // The lower bound of 1 avoids a remainder by zero for an empty span.
        return feed.startMs + static_cast<std::int64_t>(
                                  random() % static_cast<std::uint64_t>(
                                                 std::max<std::int64_t>(1, endMs - feed.startMs)));
    };
    const Timing range = timeQuery(
        folder,
        [&](int) {
            lw::HistoryFilter f;
            const std::int64_t from = someTime();
            f.fromMs = from;
            // The LL is needed: 30 days are 2,592,000,000 ms, more than a 32-bit int holds. At one
            // alarm every 3 s, a full month has 864,000 alarms, about 345,600 of them FMS, so the
            // limit of 1000 cuts the result.
            f.toMs = from + 30LL * 24 * 3600 * 1000;
            f.kind = AlarmKind::Fms;
            f.max = 1000;
            return f;
        },
        50);
    std::printf("newest 1,000 of a month + kind: p50 %.1f ms, p95 %.1f ms [goal <= 20: %s]\n",
                range.p50, range.p95, goal(range.p95 <= 20));
    const Timing pattern = timeQuery(
        folder,
        [&](int i) {
            lw::HistoryFilter f;
            // Odd runs ask for one full code, such as 62351234. Even runs put a ? in place of the
            // last digit, such as 6235017?, and so cover ten neighbouring codes. Both stay within
            // the range that Feed uses.
            char code[16];
            std::snprintf(code, sizeof code, i % 2 ? "6235%04u" : "6235%03u?",
                          static_cast<unsigned>(random() % (i % 2 ? 3000 : 300)));
            f.codePattern = code;
            f.max = 1000;
            return f;
        },
        50);
    std::printf("code / wildcard, newest 1,000: p50 %.1f ms, p95 %.1f ms [goal <= 20: %s]\n",
                pattern.p50, pattern.p95, goal(pattern.p95 <= 20));
    const Timing words = timeQuery(
        folder,
        [&](int) {
            lw::HistoryFilter f;
            f.words = kWords[random() % std::size(kWords)];
            f.max = 1000;
            return f;
        },
        30);
    std::printf("full-text word, newest 1,000: p50 %.1f ms, p95 %.1f ms [goal <= 100: %s]\n",
                words.p50, words.p95, goal(words.p95 <= 100));

    // The whole program, as a user starts it.
    const QString leitwerk = QString::fromStdString((basics.binDir / "leitwerk").string());
    std::vector<double> processMs;
    // The clock starts before the process does and stops after it has ended, so loading the
    // program, opening the store and printing are included. A run that fails ends the benchmark,
    // as its time would mean nothing.
    for (int i = 0; i < 20; ++i) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(leitwerk, {"--verlauf", "--config", folder, "--max", "100"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            fail("leitwerk --verlauf failed: " + p.readAllStandardError().toStdString());
        }
        processMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::sort(processMs.begin(), processMs.end());
    std::printf(
        "leitwerk --verlauf --max 100 (whole process): p50 %.0f ms, p95 %.0f ms "
        "[goal <= 150: %s]\n",
        percentile(processMs, 50), percentile(processMs, 95),
        goal(percentile(processMs, 95) <= 150));
    return missed == 0 ? 0 : lw::bench::kGoalsMissed;
}

}  // namespace

// The application object comes first because Qt's database drivers and QProcess rely on it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return lw::bench::benchMain("leitwerk-history-bench", [&] { return run(argc, argv); });
}
