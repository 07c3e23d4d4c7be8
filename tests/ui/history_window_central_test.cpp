// The history window on the central history of a real PostgreSQL: the rows of both stations
// with their station, page by page, and their export with the station's column.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <set>
#include <thread>

#include "../store/central_station.h"
#include "../store/postgres_fixture.h"
#include "../store/store_fixture.h"
#include "ui/history_window.h"

namespace lw {
namespace {

// Runs the event loop of the calling thread while waiting, so results handed over from other
// threads can arrive there. The condition is checked once more after the deadline, so one that
// came true in the last round still counts.
bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

TEST(HistoryWindowCentral, ShowsEveryStationsAlarmsWithTheStation) {
    if (test::PostgresServer::binaries().isEmpty()) {
        GTEST_SKIP() << "PostgreSQL ist nicht installiert (Paket postgresql)";
    }
    // Declared before the stations, so the server is destroyed after them and is still there while
    // they shut down.
    test::PostgresServer pg;
    ASSERT_EQ(pg.start(), "");
    test::Lines lines;
    test::Station north(pg.server("Wache Nord"), lines);
    test::Station south(pg.server("Wache Süd"), lines);
    constexpr int kEach = 150;
    for (int i = 0; i < kEach; ++i) {
        // Both stations stamp alarm i alike, from 08:00:00 to 08:02:29 for i = 149, so each time
        // occurs twice and paging has to cope with ties.
        const Stamp stamp{"14.12.2026", QTime(8, 0).addSecs(i).toString("hh:mm:ss").toStdString()};
        north.writer->alarm(test::zvei("12345", stamp, "nord-" + std::to_string(i)));
        south.writer->alarm(test::zvei("23456", stamp, "sued-" + std::to_string(i)));
    }
    // Without this wait the central count further down could stop short of 300, as the alarms
    // reach the server in the background.
    ASSERT_TRUE(
        waitFor([&] { return north.central->sent() == kEach && south.central->sent() == kEach; }));

    HistoryWindow window(north.folder.path().toStdString(), pg.server("Leitstelle"));
    auto* central = window.findChild<QCheckBox*>("zentral");
    ASSERT_NE(central, nullptr);
    // The window is never shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the box would appear along with it.
    EXPECT_TRUE(central->isVisibleTo(&window));
    ASSERT_TRUE(waitFor([&] { return window.countText() == "150 Treffer"; }));
    EXPECT_TRUE(window.table()->isColumnHidden(HistoryTableModel::Station)) << "local: one station";

    central->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return window.countText() == "300 Treffer"; }));
    EXPECT_FALSE(window.table()->isColumnHidden(HistoryTableModel::Station));
    HistoryTableModel& model = window.model();
    // loading() keeps the loop going while a page is still under way and there may be nothing
    // further to ask for yet.
    while (model.canFetchMore({}) || model.loading()) {
        if (model.canFetchMore({})) {
            model.fetchMore({});
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(model.rowCount(), 2 * kEach);
    std::set<std::string> ids;
    std::set<QString> stations;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.insert(model.alarm(row).id);
        stations.insert(model.index(row, HistoryTableModel::Station).data().toString());
    }
    // 300 distinct ids in 300 rows: no alarm was repeated or lost where a page ends between two
    // equal times.
    EXPECT_EQ(ids.size(), 2U * kEach);
    EXPECT_EQ(stations, (std::set<QString>{"Wache Nord", "Wache Süd"}));
    EXPECT_EQ(model.alarm(0).timeMs, model.alarm(1).timeMs) << "newest first, both stations";

    QTemporaryDir out;
    // Made before the export starts, so the signal cannot slip by unseen.
    QSignalSpy finished(&window, &HistoryWindow::exportFinished);
    const QString path = out.filePath("zentral.csv");
    window.startExport(path, HistoryFormat::Csv);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> csv = file.readAll().split('\n');
    // Splitting at \n alone leaves the \r of each line end in place; the three bytes in front are
    // the UTF-8 byte order mark.
    EXPECT_EQ(csv.value(0), "\xEF\xBB\xBFstation;id;zeit;art;kennung;name;status;text\r");
    EXPECT_EQ(csv.size(), 2 * kEach + 2) << "header, rows, and the empty rest after the last";
    EXPECT_TRUE(csv.value(1).startsWith("Wache ")) << csv.value(1).toStdString();

    // Back to the local store, and a window without a central history offers none.
    window.setCentral(false);
    ASSERT_TRUE(waitFor([&] { return window.countText() == "150 Treffer"; }));
    HistoryWindow local(north.folder.path().toStdString());
    EXPECT_FALSE(local.findChild<QCheckBox*>("zentral")->isVisibleTo(&local));
}

}  // namespace
}  // namespace lw
