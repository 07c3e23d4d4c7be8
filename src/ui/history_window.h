#pragma once
// The window "Verlauf": the stored alarms under a filter of time, kind, code pattern, name and
// words, newest or oldest first, fetched page by page as one scrolls; an alarm's lines on a
// double-click; the matches exported as CSV or JSON lines in the background; their figures on
// the tab "Statistik", worked out in the background when the tab is shown.
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "store/central_database.h"
#include "store/history_export.h"
#include "store/history_source.h"
#include "ui/history_reader.h"
#include "ui/history_table_model.h"
#include "ui/statistics_view.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace lw {

enum class QuickRange { Today, Yesterday, Week, Month, All };

// The von/bis a quick choice sets, on `today`; an invalid time is no bound.
struct TimeRange {
    QDateTime from;
    QDateTime to;
};
TimeRange quickRange(QuickRange choice, const QDate& today);

class HistoryWindow final : public QDialog {
    Q_OBJECT
  public:
    // `folder` of verlauf.db; `central`: the central history, which a check box then offers.
    // Shows the newest alarms at once.
    explicit HistoryWindow(const std::string& folder,
                           std::optional<CentralServer> central = std::nullopt,
                           QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // The filter as the fields state it.
    HistoryFilter filter() const;
    void setRange(const TimeRange& range);
    // Searches with the fields' filter (Return, "Suchen").
    void search();
    // New alarms were stored.
    void alarmsAdded();

    // Writes the current filter's matches to `path` on a thread of its own, with a progress
    // dialog that can cancel it; exportFinished tells how it went.
    void startExport(const QString& path, HistoryFormat format);
    bool exporting() const { return m_export != nullptr; }
    void cancelExport();

    // Searches the central history (with each row's station) or the local store; only with a
    // central history.
    void setCentral(bool on);
    bool central() const;

    // The dialog with the alarm's lines as they were shown.
    QDialog* showAlarm(int row);

    HistoryTableModel& model() { return *m_model; }
    StatisticsView& statisticsView() { return *m_statistics; }
    // Shows the tab "Statistik" (or the matches again), which works out the figures when due.
    void showStatistics(bool shown);
    QTableView* table() { return m_table; }
    QString countText() const;
    QString message() const;

  signals:
    void exportFinished(bool ok, const QString& text);

  private:
    struct ExportRun;
    void askExport();
    void onMatchesChanged();
    void onFailed(const QString& message);
    void onTimeHeaderClicked(int section);
    void finishExport();
    // Works the figures out anew when the tab is shown and the filter changed since.
    void updateStatistics();

    HistoryReader& reader();

    HistoryReader m_localReader;
    std::unique_ptr<HistoryReader> m_centralReader;
    QCheckBox* m_central;
    HistoryTableModel* m_model;
    QDateTimeEdit* m_from;
    QDateTimeEdit* m_to;
    QComboBox* m_kind;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_words;
    QPushButton* m_searchButton;
    QPushButton* m_exportButton;
    QTableView* m_table;
    QTabWidget* m_tabs;
    StatisticsView* m_statistics;
    bool m_statisticsDue = true;
    QLabel* m_count;
    QLabel* m_message;
    QLabel* m_exportStatus;
    std::shared_ptr<ExportRun> m_export;
};

}  // namespace lw
