// The window "Verlauf" against a real store in a scratch folder: its model fetching pages as
// the view asks, the fields' filter, the export beside leitwerk --verlauf, and its messages.
#include "ui/history_window.h"
#include "store/history_query.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <set>
#include <sstream>

#include "../store/store_fixture.h"
#include "store/history_command.h"
#include "store/history_writer.h"

namespace lw {
namespace {

constexpr int kAlarms = 3000;

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

void writeAlarms(const QString& folder, int from, int count) {
    HistoryWriter::Options options;
    options.folder = folder.toStdString();
    HistoryWriter writer(options);
    for (int i = from; i < from + count; ++i) {
        const QString time = QTime(0, 0).addSecs(i).toString("hh:mm:ss");
        AlarmEvent event =
            i % 3 ? test::zvei(i % 2 ? "12345" : "54321", {"01.03.2024", time.toStdString()},
                               "a" + std::to_string(i))
                  : test::fms("62351234", '3', '0', {"01.03.2024", time.toStdString()},
                              "a" + std::to_string(i));
        event.lines = {"Zeile " + std::to_string(i), "zweite Zeile"};
        event.name = i % 5 ? "Wache Nord"
                           : "Wache S\xFC"
                             "d";
        writer.alarm(event);
    }
    writer.flush();  // the end does not wait long for a slow disk
}

class HistoryWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        writeAlarms(s_dir->path(), 0, kAlarms);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string folder() { return s_dir->path().toStdString(); }
    static QTemporaryDir* s_dir;
};

QTemporaryDir* HistoryWindowTest::s_dir = nullptr;

std::vector<std::int64_t> keysOf(HistoryTableModel& model) {
    std::vector<std::int64_t> keys;
    for (int row = 0; row < model.rowCount(); ++row) {
        keys.push_back(model.alarm(row).rowid);
    }
    return keys;
}

// Page by page to the end, both orders: every alarm once, in order, and the count agrees.
TEST_F(HistoryWindowTest, ModelFetchesPagesToTheEndInEitherOrder) {
    HistoryReader reader([] { return std::make_unique<HistoryQuery>(folder()); });
    HistoryTableModel model(reader);
    for (HistoryOrder order : {HistoryOrder::NewestFirst, HistoryOrder::OldestFirst}) {
        model.search({}, order);
        ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
        EXPECT_EQ(model.rowCount(), static_cast<int>(HistoryTableModel::kPageRows));
        int pages = 1;
        while (model.canFetchMore({})) {
            model.fetchMore({});
            ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
            ++pages;
        }
        EXPECT_EQ(pages, kAlarms / static_cast<int>(HistoryTableModel::kPageRows) + 1);
        const std::vector<std::int64_t> keys = keysOf(model);
        ASSERT_EQ(keys.size(), static_cast<std::size_t>(kAlarms));
        EXPECT_EQ(std::set<std::int64_t>(keys.begin(), keys.end()).size(), keys.size());
        EXPECT_TRUE(order == HistoryOrder::NewestFirst ? std::is_sorted(keys.rbegin(), keys.rend())
                                                       : std::is_sorted(keys.begin(), keys.end()));
        ASSERT_TRUE(waitFor([&] { return model.matches().has_value(); }));
        EXPECT_EQ(*model.matches(), static_cast<std::uint64_t>(kAlarms));
    }
}

// What the fields say becomes the filter, and a quick choice sets von and bis.
TEST_F(HistoryWindowTest, FieldsMakeTheFilter) {
    HistoryWindow window(folder());
    const HistoryFilter none = window.filter();
    EXPECT_FALSE(none.fromMs || none.toMs || none.kind);
    EXPECT_TRUE(none.codePattern.empty() && none.name.empty() && none.words.empty());

    window.findChild<QComboBox*>("art")->setCurrentIndex(3);
    window.findChild<QLineEdit*>("kennung")->setText(" 123?? ");
    window.findChild<QLineEdit*>("name")->setText("Süd");
    window.findChild<QLineEdit*>("freitext")->setText("brand wache");
    window.findChild<QDateTimeEdit*>("von")->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    window.findChild<QDateTimeEdit*>("bis")->setDateTime(
        QDateTime(QDate(2024, 3, 2), QTime(9, 30)));
    const HistoryFilter f = window.filter();
    EXPECT_EQ(f.kind, AlarmKind::Pocsag);
    EXPECT_EQ(f.codePattern, "123??");
    EXPECT_EQ(f.name, "Süd");
    EXPECT_EQ(f.words, "brand wache");
    EXPECT_EQ(f.fromMs, QDateTime(QDate(2024, 3, 1), QTime(8, 0)).toMSecsSinceEpoch());
    // To the end of the minute shown, as the command line reads it.
    EXPECT_EQ(f.toMs, QDateTime(QDate(2024, 3, 2), QTime(9, 30)).toMSecsSinceEpoch() + 59'999);

    const QDate today(2024, 3, 10);
    const struct {
        QuickRange choice;
        QDateTime from;
        QDateTime to;
    } ranges[] = {
        {QuickRange::Today, QDateTime(today, QTime(0, 0)), {}},
        {QuickRange::Yesterday, QDateTime(QDate(2024, 3, 9), QTime(0, 0)),
         QDateTime(QDate(2024, 3, 9), QTime(23, 59))},
        {QuickRange::Week, QDateTime(QDate(2024, 3, 4), QTime(0, 0)), {}},
        {QuickRange::Month, QDateTime(QDate(2024, 2, 10), QTime(0, 0)), {}},
        {QuickRange::All, {}, {}},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(static_cast<int>(r.choice));
        const TimeRange range = quickRange(r.choice, today);
        EXPECT_EQ(range.from, r.from);
        EXPECT_EQ(range.to, r.to);
        window.setRange(range);
        const HistoryFilter g = window.filter();
        EXPECT_EQ(g.fromMs.has_value(), r.from.isValid());
        EXPECT_EQ(g.toMs.has_value(), r.to.isValid());
    }
}

// Return searches with the fields' filter; the count and the rows follow; Escape closes.
TEST_F(HistoryWindowTest, SearchShowsTheMatchesAndTheirCount) {
    HistoryWindow window(folder());
    window.show();
    window.findChild<QComboBox*>("art")->setCurrentIndex(2);
    window.findChild<QLineEdit*>("name")->setText("SÜD");
    QTest::keyClick(window.findChild<QLineEdit*>("name"), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return window.model().matches().has_value(); }));
    // FMS every third, "Süd" every fifth: every fifteenth.
    EXPECT_EQ(*window.model().matches(), static_cast<std::uint64_t>(kAlarms / 15));
    EXPECT_EQ(window.countText(), "200 Treffer");
    ASSERT_TRUE(waitFor([&] { return window.model().rowCount() == kAlarms / 15; }));
    EXPECT_EQ(window.model().alarm(0).id, "a" + std::to_string(kAlarms - 15));
    QDialog* lines = window.showAlarm(0);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->findChild<QPlainTextEdit*>("zeilen")->toPlainText().toStdString(),
              "Zeile " + std::to_string(kAlarms - 15) + "\nzweite Zeile");
    lines->close();
    QTest::keyClick(window.table(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// The tab "Statistik" works out the figures of the filter in the background when it is shown,
// across several pages of the store, and again after another search.
TEST_F(HistoryWindowTest, StatisticsTabShowsTheFiguresOfTheFilter) {
    HistoryWindow window(folder());
    window.show();
    window.showStatistics(true);
    QTableWidget* codes = window.statisticsView().codesTable();
    ASSERT_TRUE(waitFor([&] { return codes->rowCount() == 3; }, 10000));
    // ZVEI 12345 and 54321 on alternate alarms that are no FMS, FMS every third.
    EXPECT_EQ(codes->item(0, 1)->text(), "12345");
    EXPECT_EQ(codes->item(0, 3)->text(), "1.000");
    EXPECT_EQ(window.statisticsView().chart()->title(), "Alarme pro Tag");
    EXPECT_EQ(window.statisticsView().statusTable()->rowCount(), 1);

    window.findChild<QComboBox*>("art")->setCurrentIndex(2);
    window.search();
    ASSERT_TRUE(waitFor([&] { return codes->rowCount() == 1; }, 10000));
    EXPECT_EQ(codes->item(0, 1)->text(), "62351234");
}

std::string fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
}

std::string commandOutput(const std::string& folder, std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runHistoryCommand(args, folder, out, err), 0) << err.str();
    return out.str();
}

// The export is the command's output for the same filter, byte for byte; the window goes on
// answering while it runs; a cancelled export leaves no file.
TEST_F(HistoryWindowTest, ExportWritesWhatTheCommandPrintsAndCancelsWithoutFile) {
    QTemporaryDir out;
    HistoryWindow window(folder());
    window.findChild<QComboBox*>("art")->setCurrentIndex(1);
    const struct {
        HistoryFormat format;
        const char* name;
    } formats[] = {{HistoryFormat::Csv, "csv"}, {HistoryFormat::Json, "json"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        QSignalSpy finished(&window, &HistoryWindow::exportFinished);
        const QString path = out.filePath(QString("verlauf.") + f.name);
        window.startExport(path, f.format);
        EXPECT_TRUE(window.exporting());
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
        EXPECT_EQ(fileText(path),
                  commandOutput(folder(), {"--verlauf", "--art", "zvei", "--format", f.name}));
    }
    window.findChild<QComboBox*>("art")->setCurrentIndex(0);
    QSignalSpy finished(&window, &HistoryWindow::exportFinished);
    const QString path = out.filePath("abgebrochen.csv");
    window.startExport(path, HistoryFormat::Csv);
    window.cancelExport();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(finished.at(0).at(1).toString(), "Export abgebrochen, keine Datei geschrieben");
    EXPECT_EQ(QDir(out.path()).entryList({"abgebrochen*"}, QDir::Files), QStringList());
}

// New alarms come in at the top while the window is open, when they match.
TEST(HistoryWindowNews, NewAlarmsAppearAtTheTop) {
    QTemporaryDir dir;
    writeAlarms(dir.path(), 0, 10);
    HistoryWindow window(dir.path().toStdString());
    ASSERT_TRUE(waitFor([&] { return window.model().rowCount() == 10; }));
    writeAlarms(dir.path(), 10, 3);
    window.alarmsAdded();
    ASSERT_TRUE(waitFor([&] { return window.model().rowCount() == 13; }));
    EXPECT_EQ(window.model().alarm(0).id, "a12");
    EXPECT_EQ(window.model().alarm(3).id, "a9");
    ASSERT_TRUE(waitFor([&] { return window.countText() == "13 Treffer"; }));
}

// Without a store the window says which file it cannot read and what to do; once the first
// alarm made it, the window shows it.
TEST(HistoryWindowNews, MissingStoreIsSaidInTheWindow) {
    QTemporaryDir dir;
    HistoryWindow window(dir.path().toStdString());
    ASSERT_TRUE(waitFor([&] { return !window.message().isEmpty(); }));
    EXPECT_TRUE(window.message().contains("verlauf.db kann nicht gelesen werden"));
    EXPECT_TRUE(window.message().contains("Bitte prüfen"));
    writeAlarms(dir.path(), 0, 1);
    window.alarmsAdded();
    ASSERT_TRUE(waitFor([&] { return window.model().rowCount() == 1; }));
    EXPECT_TRUE(window.message().isEmpty());
}

// The kind "Probe" is a choice of its own: it finds the probes alone, the table names their kind
// and the statistics count them apart from the alarms received.
TEST(HistoryWindowProbe, KindProbeFindsAndNamesTheProbes) {
    QTemporaryDir dir;
    writeAlarms(dir.path(), 0, 4);
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(options);
        AlarmEvent probe = probeEvent({"01.03.2024", "01:00:00"}, "Leitstelle");
        probe.id = "t1";
        writer.alarm(probe);
        writer.flush();
    }
    HistoryWindow window(dir.path().toStdString());
    window.show();
    QComboBox* kind = window.findChild<QComboBox*>("art");
    ASSERT_EQ(kind->count(), 5);
    EXPECT_EQ(kind->itemText(4), "Probe");
    kind->setCurrentIndex(4);
    EXPECT_EQ(window.filter().kind, AlarmKind::Probe);
    window.search();
    ASSERT_TRUE(waitFor([&] { return window.model().matches() == 1u; }));
    ASSERT_TRUE(waitFor([&] { return window.model().rowCount() == 1; }));
    EXPECT_EQ(window.model().alarm(0).id, "t1");
    EXPECT_EQ(window.model()
                  .data(window.model().index(0, HistoryTableModel::Kind), Qt::DisplayRole)
                  .toString(),
              "Probe");
    window.showStatistics(true);
    QTableWidget* codes = window.statisticsView().codesTable();
    ASSERT_TRUE(waitFor([&] { return codes->rowCount() == 1; }, 10000));
    EXPECT_EQ(codes->item(0, 0)->text(), "Probe");
    EXPECT_EQ(codes->item(0, 1)->text(), "PROBE");
}

}  // namespace
}  // namespace lw
