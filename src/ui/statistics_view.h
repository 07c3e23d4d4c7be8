#pragma once
// The "Statistik" tab of the history window: alarms per day, week or month as a bar chart, the
// most frequent codes, and for FMS each vehicle's time in each status, each table savable as
// CSV. It shows figures computed elsewhere (off the event thread) and computes nothing itself.
#include <QWidget>
#include <cstdint>
#include <optional>

#include "store/alarm_statistics.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace lw {

class StatisticsView final : public QWidget {
    Q_OBJECT
  public:
    explicit StatisticsView(QWidget* parent = nullptr);

    // The figures of the current filter; `endMs` ends the last status of each vehicle (the end
    // of the range, or now).
    void setStatistics(AlarmStatistics statistics, std::int64_t endMs);
    // While the figures are computed: a note instead of stale ones.
    void setBusy(const QString& note);

    // For the tests and the screenshots.
    QChart* chart() const { return m_chart; }
    QTableWidget* codesTable() const { return m_codes; }
    QTableWidget* statusTable() const { return m_status; }
    QComboBox* periodChoice() const { return m_period; }

  private:
    void showChart();
    void showTables();
    void save(const QString& title, const QString& name, const std::string& csv);

    QComboBox* m_period;
    QLabel* m_note;
    QChart* m_chart;
    QChartView* m_chartView;
    QTableWidget* m_codes;
    QTableWidget* m_status;
    QPushButton* m_saveCodes;
    QPushButton* m_saveStatus;
    QPushButton* m_savePeriods;
    std::optional<AlarmStatistics> m_statistics;
    std::int64_t m_endMs = 0;
};

}  // namespace lw
