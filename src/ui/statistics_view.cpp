/*
 * Draws one set of alarm figures as a bar chart and two tables, and saves each of the three as
 * CSV. The view is either busy, with m_statistics empty, everything cleared and the save buttons
 * off, or filled by setStatistics, which stores the figures and m_endMs before it draws. A change
 * of period redraws the chart alone from the stored figures. The CSV files are made from those
 * same figures when a button is clicked.
 */
#include "ui/statistics_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <initializer_list>

#include "core/file_error_text.h"
#include "store/statistics_csv.h"

namespace lw {

namespace {

// Bounds both the table of codes and its CSV file, so that the two list the same codes.
constexpr std::size_t kTopCodes = 20;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QTableWidget* table(const QStringList& headers, QWidget* parent) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    // The row height follows the font, with 6 pixels to spare, instead of the style's taller
    // default.
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    return t;
}

// Every column as wide as its contents but the `sharing` ones, which share the rest of the
// width: a long name or status ends in "…" (in full as a tool tip) and the numbers at the
// right stay in view, at any width of the window.
void fitColumns(QTableWidget* t, std::initializer_list<int> sharing) {
    QHeaderView* header = t->horizontalHeader();
    // table() lets the last column stretch; here that would widen the numbers at the expense of
    // the sharing columns.
    header->setStretchLastSection(false);
    for (int column = 0; column < t->columnCount(); ++column) {
        const bool shares = std::find(sharing.begin(), sharing.end(), column) != sharing.end();
        header->setSectionResizeMode(column,
                                     shares ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
    for (int row = 0; row < t->rowCount(); ++row) {
        for (int column : sharing) {
            // The tool tips copy the text the cells hold now, so the rows must be filled before
            // this call. A cell never set gives null and is passed over.
            if (QTableWidgetItem* item = t->item(row, column)) {
                item->setToolTip(item->text());
            }
        }
    }
}

// Numbers as a German reader writes them, whatever the system's language.
QString germanNumber(qulonglong value) {
    return QLocale(QLocale::German).toString(value);
}

// The cell shows the formatted text and keeps the bare value under Qt::UserRole, where it can be
// read without parsing the separators.
QTableWidgetItem* number(long long value, const QString& shown) {
    auto* item = new QTableWidgetItem(shown);
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString periodWord(StatisticsPeriod period) {
    switch (period) {
        case StatisticsPeriod::Day:
            return "Tag";
        case StatisticsPeriod::Week:
            return "Kalenderwoche";
        case StatisticsPeriod::Month:
            return "Monat";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

}  // namespace

StatisticsView::StatisticsView(QWidget* parent)
    : QWidget(parent),
      m_period(new QComboBox(this)),
      m_note(new QLabel(this)),
      m_chart(new QChart),
      m_chartView(new QChartView(m_chart, this)),
      m_codes(table({"Art", "Kennung", "Name", "Anzahl"}, this)),
      m_status(table({"Kennung", "Name", "Status", "Dauer"}, this)),
      m_saveCodes(new QPushButton("Als CSV speichern…", this)),
      m_saveStatus(new QPushButton("Als CSV speichern…", this)),
      m_savePeriods(new QPushButton("Als CSV speichern…", this)) {
    // Each entry carries its period as item data, and the code looks periods up by that data, not
    // by position, so the entries can change order without harm.
    m_period->addItem("pro Tag", static_cast<int>(StatisticsPeriod::Day));
    m_period->addItem("pro Woche", static_cast<int>(StatisticsPeriod::Week));
    m_period->addItem("pro Monat", static_cast<int>(StatisticsPeriod::Month));
    m_chart->legend()->hide();
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(240);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Alarme", this));
    top->addWidget(m_period);
    top->addWidget(m_note, 1);
    top->addWidget(m_savePeriods);

    auto* codesBox = new QGroupBox("Häufigste Kennungen", this);
    auto* codesLayout = new QVBoxLayout(codesBox);
    codesLayout->addWidget(m_codes);
    codesLayout->addWidget(m_saveCodes, 0, Qt::AlignRight);
    auto* statusBox = new QGroupBox("FMS: Zeit je Fahrzeug und Status", this);
    auto* statusLayout = new QVBoxLayout(statusBox);
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_saveStatus, 0, Qt::AlignRight);
    auto* tables = new QHBoxLayout;
    tables->addWidget(codesBox);
    tables->addWidget(statusBox);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_chartView, 1);
    layout->addLayout(tables, 1);

    // Connected after the entries are added, because the first addItem moves the index from -1 to
    // 0 and would already send this signal.
    connect(m_period, &QComboBox::currentIndexChanged, this, [this] { showChart(); });
    connect(m_savePeriods, &QPushButton::clicked, this, [this] {
        if (m_statistics) {
            const auto period = static_cast<StatisticsPeriod>(m_period->currentData().toInt());
            save("Alarme pro Zeitraum speichern", "alarme-pro-zeitraum.csv",
                 periodsCsv(m_statistics->perPeriod(period)));
        }
    });
    connect(m_saveCodes, &QPushButton::clicked, this, [this] {
        if (m_statistics) {
            save("Häufigste Kennungen speichern", "haeufigste-kennungen.csv",
                 codesCsv(m_statistics->top(kTopCodes)));
        }
    });
    connect(m_saveStatus, &QPushButton::clicked, this, [this] {
        if (m_statistics) {
            // The same end time as in the table, so the last status of a vehicle has the same
            // duration in the file as on the screen.
            save("FMS-Statuszeiten speichern", "fms-statuszeiten.csv",
                 statusTimesCsv(m_statistics->statusTimes(m_endMs)));
        }
    });
    setBusy("Noch keine Auswertung");
}

void StatisticsView::setBusy(const QString& note) {
    // The figures go first: if the user picks another period while the view is busy, showChart
    // finds none and leaves the chart empty.
    m_statistics.reset();
    m_note->setText(note);
    m_chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, who must delete it; removeAllSeries has
    // deleted the series itself. The loop runs over a list returned by value, so removing axes
    // does not disturb it.
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_chart->setTitle({});
    m_codes->setRowCount(0);
    m_status->setRowCount(0);
    for (QPushButton* button : {m_saveCodes, m_saveStatus, m_savePeriods}) {
        button->setEnabled(false);
    }
}

void StatisticsView::setStatistics(AlarmStatistics statistics, std::int64_t endMs) {
    m_endMs = endMs;
    // Asked before the move in the next line, after which `statistics` no longer holds the
    // figures.
    const StatisticsPeriod suitable = statistics.suitablePeriod();
    m_statistics = std::move(statistics);
    m_note->setText(germanNumber(m_statistics->total()) +
                    " Alarme, Wiederholungen nicht mitgezählt");
    for (QPushButton* button : {m_saveCodes, m_saveStatus, m_savePeriods}) {
        button->setEnabled(true);
    }
    const int index = m_period->findData(static_cast<int>(suitable));
    // The combo box signals only a real change of index, so each branch draws the chart once: from
    // day to month through the signal, from day to day by the direct call. A period the user
    // picked earlier gives way to the one that suits the new figures.
    if (index != m_period->currentIndex()) {
        m_period->setCurrentIndex(index);  // draws the chart
    } else {
        showChart();
    }
    showTables();
}

void StatisticsView::showChart() {
    // The period can be changed while no figures are there.
    if (!m_statistics) {
        return;
    }
    const auto period = static_cast<StatisticsPeriod>(m_period->currentData().toInt());
    const std::vector<PeriodCount> counts = m_statistics->perPeriod(period);
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet("Alarme");
    set->setColor(QColor(0xc0, 0x39, 0x2b));
    // Short labels fit under narrow bars; the long ones where the short repeat (a range of
    // more than a year), as the axis takes each label once.
    QStringList labels;
    QStringList shortLabels;
    std::size_t highest = 0;
    for (const PeriodCount& p : counts) {
        *set << static_cast<qreal>(p.count);
        labels << text(p.label);
        shortLabels << text(p.shortLabel);
        highest = std::max(highest, p.count);
    }
    // A set drops duplicates, so equal sizes mean that no short label repeats: "A", "B", "A" gives
    // 2 against 3, and the long labels stay.
    if (QSet<QString>(shortLabels.begin(), shortLabels.end()).size() == shortLabels.size()) {
        labels = shortLabels;
    }
    auto* series = new QBarSeries;
    // The series takes over the bar set and the chart takes over the series, so removeAllSeries
    // frees both at the next redraw.
    series->append(set);
    series->setBarWidth(0.8);
    m_chart->addSeries(series);
    m_chart->setTitle("Alarme pro " + periodWord(period));
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setTitleText(periodWord(period));
    // Up to 12 labels lie flat; from 13 on they stand upright to fit under their bars.
    x->setLabelsAngle(labels.size() > 12 ? -90 : 0);
    auto* y = new QValueAxis;
    y->setTitleText("Anzahl");
    y->setLabelFormat("%d");
    // Whole numbers on the axis: a top that divides into its ticks.
    const int ticks = 6;
    // Six ticks make five steps, so this is a fifth of the highest count, rounded up. A highest
    // count of 23 gives (23 + 4) / 5 = 5 and an axis from 0 to 25; 6 gives 2 and an axis to 10.
    // With no alarms the division gives 0, and the minimum of 1 keeps the axis from shrinking to
    // nothing.
    const auto step = std::max<std::size_t>(1, (highest + ticks - 2) / (ticks - 1));
    y->setRange(0, static_cast<qreal>(step * (ticks - 1)));
    y->setTickCount(ticks);
    // Both axes must belong to the chart before the series can be attached to them; without
    // attaching, the bars would not follow their scale.
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Needs figures in m_statistics, which it reads unchecked; setStatistics stores them before the
// call.
void StatisticsView::showTables() {
    const std::vector<CodeCount> codes = m_statistics->top(kTopCodes);
    // With sorting on, setItem could move a row halfway through, and its remaining cells would
    // land in another one.
    m_codes->setSortingEnabled(false);
    m_codes->setRowCount(static_cast<int>(codes.size()));
    for (int row = 0; row < static_cast<int>(codes.size()); ++row) {
        const CodeCount& c = codes[static_cast<std::size_t>(row)];
        // The kinds received are known by their capitals; the test alarm is no abbreviation.
        const QString kind = c.kind == AlarmKind::Probe ? QStringLiteral("Probe")
                                                        : QString(alarmKindName(c.kind)).toUpper();
        m_codes->setItem(row, 0, new QTableWidgetItem(kind));
        m_codes->setItem(row, 1, new QTableWidgetItem(text(c.code)));
        m_codes->setItem(row, 2, new QTableWidgetItem(text(c.name)));
        m_codes->setItem(row, 3, number(static_cast<long long>(c.count), germanNumber(c.count)));
    }
    const std::vector<StatusTime> times = m_statistics->statusTimes(m_endMs);
    m_status->setRowCount(static_cast<int>(times.size()));
    for (int row = 0; row < static_cast<int>(times.size()); ++row) {
        const StatusTime& t = times[static_cast<std::size_t>(row)];
        m_status->setItem(row, 0, new QTableWidgetItem(text(t.code)));
        m_status->setItem(row, 1, new QTableWidgetItem(text(t.name)));
        // The blank is added only when a text follows, so a status without one shows as its code
        // alone.
        const QString status =
            t.statusText.empty() ? text(t.status) : text(t.status) + " " + text(t.statusText);
        m_status->setItem(row, 2, new QTableWidgetItem(status));
        m_status->setItem(row, 3, number(t.ms, text(durationText(t.ms))));
    }
    // Comes last, as it reads the filled cells. The name shares the width in the first table, name
    // and status in the second.
    fitColumns(m_codes, {2});
    fitColumns(m_status, {1, 2});
}

void StatisticsView::save(const QString& title, const QString& name, const std::string& csv) {
    const QString path = QFileDialog::getSaveFileName(this, title, name, "CSV (*.csv)");
    // An empty path means that the user cancelled, which is no error.
    if (path.isEmpty()) {
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; a short write counts as one. The error
    // text is read from the same object while it still exists.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.commit()) {
        QMessageBox::warning(this, "Statistik",
                             "Die Datei kann nicht geschrieben werden: " +
                                 QString::fromStdString(fileErrorText(file)) + " (" + path +
                                 "). Einen anderen Ordner wählen.");
    }
}

}  // namespace lw
