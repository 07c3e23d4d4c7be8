// The statistics tab shows what it is given: a bar for each period with German axis titles,
// the codes and the vehicles' status times in their tables; a change of the period redraws.
#include "ui/statistics_view.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QTableWidget>
#include <QValueAxis>

namespace lw {
namespace {

// Builds an alarm a whole number of days after one fixed instant, so days and durations in the
// test follow from dayOffset alone. Without a status the direction stays empty too.
HistoryAlarm alarm(std::int64_t dayOffset, AlarmKind kind, const std::string& code,
                   const std::string& status = {}) {
    HistoryAlarm a;
    a.timeMs = 1'772'355'600'000 + dayOffset * 86'400'000;  // 01.03.2026 10:00 local (CET)
    a.utcOffsetMinutes = 60;
    a.kind = kind;
    a.code = code;
    a.fmsStatus = status;
    a.fmsDirection = status.empty() ? "" : "0";
    return a;
}

// Null when the chart has no horizontal axis or its first one is not a category axis.
QBarCategoryAxis* categories(QChart* chart) {
    const auto axes = chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
}

TEST(StatisticsView, ShowsBarsAxesAndTablesOfTheFiguresGiven) {
    AlarmStatistics stats;
    stats.add(alarm(0, AlarmKind::Zvei, "12345"));
    stats.add(alarm(0, AlarmKind::Zvei, "12345"));
    stats.add(alarm(2, AlarmKind::Fms, "6B4A0001", "2"));
    stats.add(alarm(9, AlarmKind::Fms, "6B4A0001", "3"));
    StatisticsView view;
    view.resize(900, 600);
    // The end time is day 10, one day after the last alarm. It closes the last status time: status
    // 2 runs from day 2 to day 9, which is 7 days, and status 3 from day 9 to day 10, which is 1
    // day. The bars still end with the last alarm's day.
    view.setStatistics(stats, alarm(10, AlarmKind::Fms, "").timeMs);

    QChart* chart = view.chart();
    EXPECT_EQ(chart->title(), "Alarme pro Tag");
    QBarCategoryAxis* x = categories(chart);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->titleText(), "Tag");
    EXPECT_EQ(x->count(), 10);  // 01.03. to 10.03., empty days included
    EXPECT_EQ(x->at(0), "01.03.");
    const auto y = chart->axes(Qt::Vertical);
    ASSERT_FALSE(y.isEmpty());
    EXPECT_EQ(y.first()->titleText(), "Anzahl");
    auto* series = qobject_cast<QBarSeries*>(chart->series().first());
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->barSets().first()->at(0), 2.0);

    EXPECT_EQ(view.codesTable()->rowCount(), 2);
    EXPECT_EQ(view.codesTable()->item(0, 1)->text(), "12345");
    EXPECT_EQ(view.statusTable()->rowCount(), 2);
    EXPECT_EQ(view.statusTable()->item(0, 3)->text(), "7 d 00 h");
    EXPECT_EQ(view.statusTable()->item(1, 3)->text(), "1 d 00 h");

    view.periodChoice()->setCurrentIndex(view.periodChoice()->findText("pro Woche"));
    EXPECT_EQ(chart->title(), "Alarme pro Kalenderwoche");
    // The axis is fetched again because a redraw may replace the one x points to. Sunday 01.03.
    // closes one week, 03.03. lies in the next and 10.03. in the third.
    EXPECT_EQ(categories(chart)->count(), 3);  // 01.03. is a Sunday

    view.setBusy("Wird berechnet …");
    EXPECT_EQ(view.codesTable()->rowCount(), 0);
    EXPECT_TRUE(chart->series().isEmpty());
}

}  // namespace
}  // namespace lw
