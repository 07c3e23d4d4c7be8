// leitwerk-history-window-bench: the window "Verlauf" on a large store (the one
// leitwerk-history-bench makes): opening with the newest page, a filter's first page, the
// longest the event thread is held while one scrolls page after page, and the export of every
// alarm as CSV with the event loop's longest block meanwhile.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/history_window.h"

namespace {

// Drives the real window from one thread: main starts an action, then turns the event loop itself
// until the model reports that it is done. The parts build on one another: the window opened first
// is filtered, then cleared for scrolling, then limited to a range for the export. A 1 ms timer
// shared by scrolling and export finds the longest time the loop was held. Missed goals are added
// up and decide the exit code.
const char* const kUsage =
    "Usage: leitwerk-history-window-bench [--store DIR] [--pages N]\n"
    "  --store DIR  folder of verlauf.db, made by leitwerk-history-bench (default\n"
    "               /tmp/leitwerk-history-bench)\n"
    "  --pages N    pages to scroll through (default 100)\n";

// Milliseconds until `done`, turning the event loop; -1 after 30 s.
double msUntil(const std::function<bool()>& done) {
    // `done` is asked between turns, so a long handler delays both the answer and the 30 s limit.
    // If it is true at once, no event is processed.
    QElapsedTimer t;
    t.start();
    const QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// A negative time, as msUntil() gives after its limit, counts as missed.
const char* verdict(double ms, double goal) {
    return ms >= 0 && ms <= goal ? "ok" : "MISSED";
}

}  // namespace

// Returns 0 when the goals are met, 1 when one is missed, and 2 for wrong usage or a missing
// store.
int main(int argc, char** argv) {
    // Runs without a display unless the caller chose a platform. This must come before
    // QApplication, which reads the variable when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::string store = "/tmp/leitwerk-history-bench";
    int pages = 100;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--store" && i + 1 < argc) {
            store = argv[++i];
        } else if (arg == "--pages" && i + 1 < argc) {
            pages = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!QFileInfo::exists(QDir(QString::fromStdString(store)).filePath("verlauf.db"))) {
        std::fprintf(stderr, "no verlauf.db in %s: make it with leitwerk-history-bench --store\n",
                     store.c_str());
        return 2;
    }
    int missed = 0;

    // Opening: the window built and shown, until the newest page is in the table.
    QElapsedTimer open;
    // Started before the window is constructed, so that building it counts towards the opening
    // time.
    open.start();
    auto window = std::make_unique<lw::HistoryWindow>(store);
    window->show();
    lw::HistoryTableModel& model = window->model();
    const double toFirst = msUntil([&] { return model.rowCount() > 0; });
    const double opening = static_cast<double>(open.nsecsElapsed()) / 1e6;
    // If no row appears within 30 s, the opening time is about 30,000 ms and misses the goal by
    // itself, so msUntil()'s result is not needed here.
    missed += opening < 0 || opening > 150;
    std::printf("opening with the newest page: %.1f ms [goal <= 150: %s]\n", opening,
                verdict(opening, 150));
    (void)toFirst;
    // The count has no goal. If it is not known after 30 s, the line shows 0 alarms and -1 ms.
    const double counted = msUntil([&] { return model.matches().has_value(); });
    std::printf("count of all %llu alarms known after a further %.0f ms (in the background)\n",
                static_cast<unsigned long long>(model.matches().value_or(0)), counted);

    // A filter's first page, from the fields to the rows.
    struct FilterChange {
        const char* name;
        // Index in the window's list of kinds: 1 is ZVEI, 2 FMS, 3 POCSAG, and 0 sets no kind.
        int kind;
        const char* code;
        const char* nameText;
        const char* words;
    };
    const FilterChange changes[] = {
        {"kind FMS", 2, "", "", ""},
        {"code pattern 6235????", 0, "6235????", "", ""},
        {"code 01200", 1, "01200", "", ""},
        {"words \"brand\"", 0, "", "", "brand"},
        {"words \"müller hauptstraße\"", 0, "", "", "müller hauptstraße"},
        {"POCSAG and words \"keller\"", 3, "", "", "keller"},
        {"name part \"wache\" (no alarm's name has it)", 0, "", "wache", ""},
    };
    for (const FilterChange& c : changes) {
        // The object names must match those in the window: findChild() returns null for an unknown
        // name. The four fields are set anew for each change, so nothing stays from the filter
        // before.
        window->findChild<QComboBox*>("art")->setCurrentIndex(c.kind);
        window->findChild<QLineEdit*>("kennung")->setText(QString::fromUtf8(c.code));
        window->findChild<QLineEdit*>("name")->setText(QString::fromUtf8(c.nameText));
        window->findChild<QLineEdit*>("freitext")->setText(QString::fromUtf8(c.words));
        // Starts after the fields are filled, so the time covers the search and the loading of its
        // first page.
        QElapsedTimer t;
        t.start();
        window->search();
        // Relies on the model reporting that it loads as soon as search() returns; otherwise the
        // wait would end at once. A timeout shows up as about 30,000 ms and so as a miss.
        msUntil([&] { return !model.loading(); });
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        missed += ms < 0 || ms > 100;
        std::printf("filter change to first page, %s: %.1f ms, %d rows [goal <= 100: %s]\n", c.name,
                    ms, model.rowCount(), verdict(ms, 100));
    }

    // Scrolling: the view at its end again and again, each time fetching the next page, while
    // a 1 ms timer measures how long the event loop is held between its turns.
    window->findChild<QComboBox*>("art")->setCurrentIndex(0);
    for (const char* field : {"kennung", "name", "freitext"}) {
        window->findChild<QLineEdit*>(field)->clear();
    }
    window->search();
    msUntil([&] { return !model.loading(); });
    QTableView* table = window->table();
    double longest = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer probe;
    probe.setInterval(1);
    // A tick that comes late shows how long the loop was busy: if a handler holds it for 12 ms,
    // the gap is at least 12 ms. The timer's own interval is included, so a quiet loop still shows
    // about 1 ms.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, static_cast<double>(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    QTimer scroll;
    scroll.setInterval(5);
    // Rows added by a fetched page raise the maximum, so the next tick has somewhere to scroll to.
    QObject::connect(&scroll, &QTimer::timeout, [&] {
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    });
    // The store needs at least this many alarms. With fewer, the wait runs to its 30 s limit and
    // the goal is missed.
    const int target = pages * static_cast<int>(lw::HistoryTableModel::kPageRows);
    QElapsedTimer scrolling;
    scrolling.start();
    // Without this, the setup since the gap timer's start would count as the first block.
    gap.restart();
    probe.start();
    scroll.start();
    const double scrolled = msUntil([&] { return model.rowCount() >= target; });
    probe.stop();
    scroll.stop();
    missed += scrolled < 0 || longest > 16;
    std::printf(
        "scrolling through %d pages (%d rows): %.0f ms, longest event-loop block %.1f ms "
        "[goal <= 16: %s]\n",
        pages, model.rowCount(), scrolled, longest, verdict(longest, 16));

    // Export of the newest million alarms as CSV (from the minute of the millionth newest
    // on), the event loop probed meanwhile.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_millionth");
        db.setDatabaseName(QDir(QString::fromStdString(store)).filePath("verlauf.db"));
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        if (db.open()) {
            QSqlQuery q(db);
            // Skips 999,999 alarms from the newest and takes the next one's time as the start of
            // the range; the end stays open. A smaller store returns no row, and the range is left
            // as it is, so all its alarms are exported.
            if (q.exec("SELECT time_ms FROM alarm ORDER BY rowid DESC LIMIT 1 OFFSET 999999") &&
                q.next()) {
                window->setRange({QDateTime::fromMSecsSinceEpoch(q.value(0).toLongLong()), {}});
            }
        }
        // The handle must be gone before the connection is removed below.
        db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase("bench_millionth");
    window->search();
    msUntil([&] { return model.matches().has_value(); });
    QTemporaryDir scratch;
    const QString csv = scratch.filePath("verlauf.csv");
    // Empty while the export runs, then its success. Still empty after the time limit, it counts
    // as failed.
    std::optional<bool> finished;
    QObject::connect(window.get(), &lw::HistoryWindow::exportFinished,
                     [&finished](bool ok, const QString&) { finished = ok; });
    // The probe is used again, so the maximum from scrolling must not carry over.
    longest = 0;
    QElapsedTimer exporting;
    exporting.start();
    gap.restart();
    probe.start();
    window->startExport(csv, lw::HistoryFormat::Csv);
    // A loop of its own because msUntil() would give up after 30 s; here the limit is ten minutes.
    // Turning the loop lets the probe fire while the export runs.
    const QDeadlineTimer exportDeadline(600000);
    while (!finished && !exportDeadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    probe.stop();
    const double exported = static_cast<double>(exporting.nsecsElapsed()) / 1e6;
    const bool ok = finished.value_or(false);
    // Success and the 20 s decide; the longest block is printed without a goal.
    missed += !ok || exported > 20000;
    std::printf(
        "export of %llu alarms as CSV: %.1f s, %lld MB, %s; longest event-loop block "
        "%.1f ms [goal <= 20 s: %s]\n",
        static_cast<unsigned long long>(model.matches().value_or(0)), exported / 1000,
        QFileInfo(csv).size() / 1'000'000, ok ? "complete" : "FAILED", longest,
        verdict(exported, 20000));
    // Ended here because the connection above refers to `finished`, which would otherwise be
    // destroyed before the window.
    window.reset();
    return missed == 0 ? 0 : 1;
}
