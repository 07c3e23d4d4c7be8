/*
 * Turns the filter fields into a HistoryFilter and hands it to the table model, whose signals then
 * drive the match count and the error line. The check box decides through reader() whether the
 * local or the central reader serves the model, the statistics and an export. Each search marks
 * the statistics as due, and they are worked out only while their tab is showing. An export runs
 * on a thread of its own and shares an ExportRun with the window: a timer polls its counters,
 * cancelExport sets its flag, and finishExport takes the result once the thread has ended.
 */
#include "ui/history_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <mutex>

#include "store/central_query.h"
#include "store/history_query.h"

namespace lw {

namespace {

// The smallest time of the fields stands for "no bound" and shows as "offen".
const QDateTime kOpen(QDate(2000, 1, 1), QTime(0, 0));
const char* const kTimeFormat = "dd.MM.yyyy hh:mm";
// How long the central history may take to get a new alarm from this station's sync.
constexpr int kCentralCatchUpMs = 2000;

// A date field that starts without a bound. Qt shows the special value text while the field stands
// at its minimum, so the minimum and the value filter() compares with must both be kOpen.
QDateTimeEdit* timeField(QWidget* parent, const char* name) {
    auto* field = new QDateTimeEdit(parent);
    field->setObjectName(name);
    field->setDisplayFormat(kTimeFormat);
    field->setCalendarPopup(true);
    field->setMinimumDateTime(kOpen);
    field->setSpecialValueText(QStringLiteral("offen"));
    field->setDateTime(kOpen);
    return field;
}

QLineEdit* textField(QWidget* parent, const char* name, const QString& hint) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    return field;
}

}  // namespace

// Ranges that run up to today leave the upper end invalid, so that alarms arriving later still
// match. Both ends count as days of the range: with today at 30 June, Week starts on 24 June (7
// days) and Month on 1 June (30 days).
TimeRange quickRange(QuickRange choice, const QDate& today) {
    // Given to the minute, as the fields show it; filter() adds the remaining 59.999 seconds, so
    // Yesterday reaches 23:59:59.999.
    const QTime end(23, 59);
    switch (choice) {
        case QuickRange::Today:
            return {QDateTime(today, QTime(0, 0)), {}};
        case QuickRange::Yesterday:
            return {QDateTime(today.addDays(-1), QTime(0, 0)), QDateTime(today.addDays(-1), end)};
        case QuickRange::Week:
            return {QDateTime(today.addDays(-6), QTime(0, 0)), {}};
        case QuickRange::Month:
            return {QDateTime(today.addDays(-29), QTime(0, 0)), {}};
        case QuickRange::All:
            break;
    }
    // Two invalid times, which setRange() turns into open fields.
    return {};
}

// What an export shares with its thread, which may outlive the window.
struct HistoryWindow::ExportRun {
    // Set on the window's side and read by the export thread at each progress report, so a cancel
    // takes effect at the next report and not at once.
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> total{0};
    std::mutex mutex;
    // Written by the export thread and read by finishExport(), both under the mutex.
    Result<std::uint64_t> result{std::uint64_t{0}};
    QString path;
    // The dialog and the timer are children of the window and belong to its thread; the export
    // thread must not touch them.
    QProgressDialog* progress = nullptr;
    QTimer* timer = nullptr;
};

// Both readers get a function that makes a source, not a source, so that an export can make one of
// its own. The functions capture the folder and the server by value because they are called long
// after the arguments are gone.
HistoryWindow::HistoryWindow(const std::string& folder, std::optional<CentralServer> central,
                             QWidget* parent)
    : QDialog(parent), m_localReader([folder] { return std::make_unique<HistoryQuery>(folder); }) {
    if (central) {
        m_centralReader = std::make_unique<HistoryReader>(
            [server = *central] { return std::make_unique<CentralQuery>(server); });
    }
    setWindowTitle(QStringLiteral("Verlauf"));
    setObjectName("HistoryWindow");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    m_from = timeField(this, "von");
    m_to = timeField(this, "bis");
    m_kind = new QComboBox(this);
    m_kind->setObjectName("art");
    m_kind->addItems({"alle", "ZVEI", "FMS", "POCSAG", "Probe"});
    m_code = textField(this, "kennung", QStringLiteral("z. B. 123??, 6235*"));
    m_name = textField(this, "name", QStringLiteral("Teil des Namens"));
    m_words = textField(this, "freitext", QStringLiteral("Wörter in Text, Name, Kennung"));
    m_searchButton = new QPushButton(QStringLiteral("Suchen"), this);
    // Return in one of the filter fields presses this button and so starts the search.
    m_searchButton->setDefault(true);
    m_exportButton = new QPushButton(QStringLiteral("Exportieren …"), this);

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("von:"), this), 0, 0);
    filters->addWidget(m_from, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("bis:"), this), 0, 2);
    filters->addWidget(m_to, 0, 3);
    auto* quick = new QHBoxLayout;
    const std::pair<const char*, QuickRange> choices[] = {{"heute", QuickRange::Today},
                                                          {"gestern", QuickRange::Yesterday},
                                                          {"7 Tage", QuickRange::Week},
                                                          {"30 Tage", QuickRange::Month},
                                                          {"alle", QuickRange::All}};
    for (const auto& [text, choice] : choices) {
        auto* button = new QPushButton(QString::fromUtf8(text), this);
        button->setObjectName(QString("schnell_") + text);
        // Push buttons in a QDialog are auto-default, so a focused one would take Return for
        // itself; without this, Return would no longer reach "Suchen" from here.
        button->setAutoDefault(false);
        // The date is read at the click, not when the window is built, so "heute" stays right in a
        // window left open past midnight. The range has to be set before search(), which reads the
        // fields.
        connect(button, &QPushButton::clicked, this, [this, choice = choice] {
            setRange(quickRange(choice, QDate::currentDate()));
            search();
        });
        quick->addWidget(button);
    }
    quick->addStretch();
    filters->addLayout(quick, 0, 4, 1, 4);
    filters->addWidget(new QLabel(QStringLiteral("Art:"), this), 1, 0);
    filters->addWidget(m_kind, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Kennung/Muster:"), this), 1, 2);
    filters->addWidget(m_code, 1, 3);
    filters->addWidget(new QLabel(QStringLiteral("Name:"), this), 1, 4);
    filters->addWidget(m_name, 1, 5);
    filters->addWidget(new QLabel(QStringLiteral("Freitext:"), this), 1, 6);
    filters->addWidget(m_words, 1, 7);
    filters->setColumnStretch(5, 1);
    filters->setColumnStretch(7, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_searchButton);
    buttons->addWidget(m_exportButton);
    m_central = new QCheckBox(QStringLiteral("Zentraler Verlauf (alle Stationen)"), this);
    m_central->setObjectName("zentral");
    m_central->setToolTip(
        QStringLiteral("Sucht in der gemeinsamen Datenbank aller Stationen "
                       "([Verlauf] Datenbank in leitwerk.ini)"));
    // Without a central reader the box stays hidden and unchecked, and central() stays false.
    m_central->setVisible(m_centralReader != nullptr);
    buttons->addSpacing(fontMetrics().horizontalAdvance('0') * 3);
    buttons->addWidget(m_central);
    buttons->addStretch();

    m_model = new HistoryTableModel(m_localReader, this);
    m_table = new QTableView(this);
    m_table->setObjectName("treffer");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    // Fixed heights: the view then never measures rows, however many are fetched.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = m_table->horizontalHeader();
    header->setStretchLastSection(true);
    // sectionClicked is emitted for clickable sections only. The view's own sorting is not
    // switched on; onTimeHeaderClicked() does the sorting.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(HistoryTableModel::Time, Qt::DescendingOrder);
    // Column widths are counted in digits of the current font, so they grow with it: at 7 pixels a
    // digit, the time column gets 21 * 7 = 147 pixels.
    const int digit = fontMetrics().horizontalAdvance('0');
    m_table->setColumnWidth(HistoryTableModel::Time, digit * 21);
    m_table->setColumnWidth(HistoryTableModel::Kind, digit * 9);
    m_table->setColumnWidth(HistoryTableModel::Code, digit * 11);
    m_table->setColumnWidth(HistoryTableModel::Name, digit * 22);
    m_table->setColumnWidth(HistoryTableModel::Status, digit * 18);
    // The station, shown for the central history only, beside the time; the text stays last
    // and takes the rest of the width.
    header->moveSection(HistoryTableModel::Station, HistoryTableModel::Kind);
    // Width and hiding go by the logical column, so the move does not disturb them. moveSection()
    // itself takes visual positions; the column numbers serve as such only because no section has
    // been moved before.
    m_table->setColumnWidth(HistoryTableModel::Station, digit * 16);
    m_table->setColumnHidden(HistoryTableModel::Station, true);

    m_count = new QLabel(this);
    m_count->setObjectName("trefferzahl");
    m_exportStatus = new QLabel(this);
    m_exportStatus->setObjectName("exportstand");
    m_exportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message = new QLabel(this);
    m_message->setObjectName("meldung");
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setStyleSheet("QLabel { color: #b00000; font-weight: bold; }");
    m_message->hide();
    auto* status = new QHBoxLayout;
    status->addWidget(m_count);
    status->addStretch();
    status->addWidget(m_exportStatus);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("reiter");
    m_tabs->addTab(m_table, QStringLiteral("Treffer"));
    m_statistics = new StatisticsView(this);
    m_tabs->addTab(m_statistics, QStringLiteral("Statistik"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(buttons);
    layout->addWidget(m_message);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(status);
    resize(1100, 640);

    connect(m_searchButton, &QPushButton::clicked, this, &HistoryWindow::search);
    connect(m_exportButton, &QPushButton::clicked, this, &HistoryWindow::askExport);
    connect(m_model, &HistoryTableModel::matchesChanged, this, &HistoryWindow::onMatchesChanged);
    connect(m_model, &HistoryTableModel::failed, this, &HistoryWindow::onFailed);
    connect(header, &QHeaderView::sectionClicked, this, &HistoryWindow::onTimeHeaderClicked);
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { showAlarm(index.row()); });
    // Connected after both tabs were added, since adding the first one already changes the current
    // tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { updateStatistics(); });
    connect(m_central, &QCheckBox::toggled, this, &HistoryWindow::setCentral);
    // Last, when the labels and connections that receive the model's answers exist. The matches
    // tab is in front, so no statistics are worked out yet.
    search();
}

// Follows the check box at each call, so a caller that needs the same source for longer has to
// take it once, as startExport() does with sourceMaker().
HistoryReader& HistoryWindow::reader() {
    return central() ? *m_centralReader : m_localReader;
}

bool HistoryWindow::central() const {
    return m_centralReader && m_central->isChecked();
}

void HistoryWindow::setCentral(bool on) {
    if (!m_centralReader) {
        return;
    }
    // The box is the only record of the choice. A call from code therefore changes the box first,
    // and the second pass through toggled finds both equal and does the work once.
    if (m_central->isChecked() != on) {
        m_central->setChecked(on);  // comes back here through toggled
        return;
    }
    // The model must have the new reader before search(), or the query would still go to the old
    // history.
    m_model->setReader(reader());
    m_table->setColumnHidden(HistoryTableModel::Station, !on);
    search();
}

// Only asks the export to stop and does not wait for it. The thread holds its own reference to the
// ExportRun, and the connection to finishExport() ends with the window.
HistoryWindow::~HistoryWindow() {
    cancelExport();
}

// An unset bound stays empty in the filter. A field at exactly 01.01.2000 00:00 cannot be told
// from an open one and counts as open.
HistoryFilter HistoryWindow::filter() const {
    HistoryFilter f;
    if (m_from->dateTime() > kOpen) {
        f.fromMs = m_from->dateTime().toMSecsSinceEpoch();
    }
    if (m_to->dateTime() > kOpen) {
        // To the end of the minute shown, as leitwerk --verlauf --bis reads hh:mm.
        f.toMs = m_to->dateTime().toMSecsSinceEpoch() + 59'999;
    }
    // In the order of the entries added to m_kind in the constructor; a new kind has to go to the
    // same place in both lists. The first entry, "alle", means no restriction on the kind.
    static const std::optional<AlarmKind> kinds[] = {std::nullopt, AlarmKind::Zvei, AlarmKind::Fms,
                                                     AlarmKind::Pocsag, AlarmKind::Probe};
    // With nothing selected the index is -1, which is clamped to 0 and so means all kinds.
    f.kind = kinds[std::clamp(m_kind->currentIndex(), 0, static_cast<int>(std::size(kinds)) - 1)];
    f.codePattern = m_code->text().trimmed().toStdString();
    f.name = m_name->text().trimmed().toStdString();
    f.words = m_words->text().trimmed().toStdString();
    return f;
}

void HistoryWindow::setRange(const TimeRange& range) {
    m_from->setDateTime(range.from.isValid() ? range.from : kOpen);
    m_to->setDateTime(range.to.isValid() ? range.to : kOpen);
}

// Keeps the order chosen at the header. The figures are marked as due before updateStatistics(),
// which would return at once otherwise.
void HistoryWindow::search() {
    m_model->search(filter(), m_model->order());
    m_statisticsDue = true;
    updateStatistics();
}

void HistoryWindow::showStatistics(bool shown) {
    // The change of tab triggers updateStatistics() through currentChanged. The cast gives both
    // branches a common type, as neither widget class derives from the other.
    m_tabs->setCurrentWidget(shown ? static_cast<QWidget*>(m_statistics) : m_table);
}

void HistoryWindow::updateStatistics() {
    // Two conditions, since the call comes both from a search and from a change of tab: the
    // figures must be out of date and their tab in front.
    if (!m_statisticsDue || m_tabs->currentWidget() != m_statistics) {
        return;
    }
    // Cleared before the work starts, so that switching tabs back and forth does not start it
    // again. It stays cleared after a failure too; the next search or new alarm sets it again.
    m_statisticsDue = false;
    const HistoryFilter f = filter();
    // A vehicle's last status counts until the end of the range, or until now.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // With the range ending yesterday at 23:59, the figures end there; with an end later today,
    // they stop at the present moment.
    const std::int64_t end = f.toMs ? std::min<std::int64_t>(*f.toMs, now) : now;
    m_statistics->setBusy(QStringLiteral("Wird ausgewertet …"));
    reader().statistics(
        f,
        [this](std::uint64_t seen) {
            m_statistics->setBusy(QStringLiteral("Wird ausgewertet … ") +
                                  QLocale(QLocale::German).toString(static_cast<qulonglong>(seen)) +
                                  QStringLiteral(" Alarme gelesen"));
        },
        [this, end](Result<AlarmStatistics> figures) {
            if (!figures) {
                // The error takes the place of the progress text, so the view shows no figures for
                // a failed evaluation.
                m_statistics->setBusy(QString::fromStdString(figures.error()));
                return;
            }
            m_statistics->setStatistics(std::move(*figures), end);
        });
}

void HistoryWindow::alarmsAdded() {
    m_model->alarmsAdded();
    if (central()) {
        // The central history has the alarm once the sync has sent it, a moment later.
        QTimer::singleShot(kCentralCatchUpMs, this, [this] {
            // Asked again because the box may have been unchecked during the two seconds;
            // setCentral() has then already searched the local store.
            if (central()) {
                m_model->alarmsAdded();
            }
        });
    }
    // Worked out again when the tab is shown next or the search is repeated, not at each alarm.
    m_statisticsDue = true;
}

QString HistoryWindow::countText() const {
    return m_count->text();
}

QString HistoryWindow::message() const {
    return m_message->text();
}

void HistoryWindow::onMatchesChanged() {
    // Empty as long as the matches are still being counted, which is not the same as a count of 0.
    const std::optional<std::uint64_t> matches = m_model->matches();
    m_count->setText(matches
                         ? QLocale(QLocale::German).toString(static_cast<qulonglong>(*matches)) +
                               QStringLiteral(" Treffer")
                         : QStringLiteral("Treffer werden gezählt …"));
}

// An empty message means that the error is over and hides the line. A real one also clears the
// count, so that no earlier number or "Treffer werden gezählt …" stands beside the error.
void HistoryWindow::onFailed(const QString& message) {
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (!message.isEmpty()) {
        m_count->clear();
    }
}

void HistoryWindow::onTimeHeaderClicked(int section) {
    QHeaderView* header = m_table->horizontalHeader();
    if (section == HistoryTableModel::Time) {
        // A click on the time column reverses the order; clicks on other columns leave the rows as
        // they are.
        const bool newest = m_model->order() == HistoryOrder::NewestFirst;
        m_model->sort(HistoryTableModel::Time, newest ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // The indicator stays on the time, the only order there is.
    header->setSortIndicator(HistoryTableModel::Time, m_model->order() == HistoryOrder::NewestFirst
                                                          ? Qt::DescendingOrder
                                                          : Qt::AscendingOrder);
}

// Returns null for a row outside those the model holds at the moment. Otherwise the dialog is
// shown without blocking, and the pointer is valid only until the dialog is closed, which deletes
// it.
QDialog* HistoryWindow::showAlarm(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        return nullptr;
    }
    const HistoryAlarm& a = m_model->alarm(row);
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Alarm vom ") + QString::fromStdString(localTimeText(a)));
    auto* lines = new QPlainTextEdit(QString::fromStdString(a.lines), dialog);
    lines->setObjectName("zeilen");
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(lines);
    layout->addWidget(close);
    // Room for 60 wide characters, but at most 900 pixels: at 8 pixels each the dialog is 480
    // wide, at 16 it would be 960 and is cut to 900.
    const int width = lines->fontMetrics().horizontalAdvance(QString(60, 'M'));
    dialog->resize(std::min(width, 900), 220);
    dialog->show();
    return dialog;
}

void HistoryWindow::askExport() {
    const QString csv = QStringLiteral("CSV für Tabellen (*.csv)");
    const QString json = QStringLiteral("JSON-Zeilen (*.jsonl)");
    // Preselects CSV and receives the filter picked in the dialog. That filter decides the format,
    // not the ending of the file name.
    QString chosen = csv;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Verlauf exportieren"),
                                     QStringLiteral("verlauf.csv"), csv + ";;" + json, &chosen);
    if (path.isEmpty()) {
        return;
    }
    startExport(path, chosen == json ? HistoryFormat::Json : HistoryFormat::Csv);
}

void HistoryWindow::startExport(const QString& path, HistoryFormat format) {
    // m_export also serves as the mark that an export is running, so a second call does nothing
    // until finishExport() has emptied it.
    if (m_export) {
        return;
    }
    auto run = std::make_shared<ExportRun>();
    run->path = path;
    m_export = run;
    m_exportButton->setEnabled(false);
    m_exportStatus->setText(QStringLiteral("Export läuft …"));
    // Minimum and maximum of 0 make the bar a plain busy sign, until the timer knows a total and
    // gives it a range.
    run->progress = new QProgressDialog(QStringLiteral("Verlauf wird exportiert …"),
                                        QStringLiteral("Abbrechen"), 0, 0, this);
    run->progress->setWindowTitle(QStringLiteral("Export"));
    run->progress->setMinimumDuration(300);
    // Reaching the maximum would otherwise reset and hide the dialog, although the thread may
    // still be at work; finishExport() removes it.
    run->progress->setAutoClose(false);
    run->progress->setAutoReset(false);
    connect(run->progress, &QProgressDialog::canceled, this, &HistoryWindow::cancelExport);
    run->timer = new QTimer(this);
    // The timer's function holds the run and the run points to the timer. Deleting the timer, in
    // finishExport() or with the window, is what releases this reference.
    connect(run->timer, &QTimer::timeout, this, [run] {
        const std::uint64_t total = run->total;
        if (total > 0 && run->progress) {
            // In thousandths: the bar's range is an int.
            run->progress->setMaximum(1000);
            // Multiplied before dividing, as whole numbers would otherwise give 0 until the end:
            // 2500 of 10000 alarms give 250.
            run->progress->setValue(static_cast<int>(run->written * 1000 / total));
        }
    });
    run->timer->start(100);
    // The captures are evaluated here, on the window's thread, so the export keeps the filter and
    // the source chosen at the start, whatever is changed in the fields meanwhile. The thread
    // itself uses no widget.
    QThread* thread = QThread::create([run, makeSource = reader().sourceMaker(), f = filter(),
                                       format, file = path.toStdString(), station = central()] {
        // Made on the export thread and used there alone, apart from the source behind the table.
        const std::unique_ptr<HistorySource> source = makeSource();
        Result<std::uint64_t> result = exportHistory(
            *source, f, format, file,
            [&run](HistoryExportProgress p) {
                run->written = p.written;
                run->total = p.total;
                return !run->cancel;
            },
            station);
        std::lock_guard lock(run->mutex);
        run->result = std::move(result);
    });
    // The signal comes from the other thread and is queued to the window's, so finishExport() may
    // touch widgets.
    connect(thread, &QThread::finished, this, &HistoryWindow::finishExport);
    finishBeforeExit(thread);
    thread->start();
}

void HistoryWindow::cancelExport() {
    if (m_export) {
        m_export->cancel = true;
    }
}

void HistoryWindow::finishExport() {
    // Empties m_export first, so exporting() is already false when exportFinished is emitted and a
    // receiver can start the next export.
    const std::shared_ptr<ExportRun> run = std::move(m_export);
    if (!run) {
        return;
    }
    delete run->timer;
    delete run->progress;
    run->progress = nullptr;
    m_exportButton->setEnabled(true);
    std::lock_guard lock(run->mutex);
    QString text;
    bool ok = false;
    // The result is asked before the cancel flag: a cancel that came too late to stop the export
    // still reports the alarms written. Only a failed result with the flag set counts as
    // cancelled.
    if (run->result) {
        ok = true;
        text = QLocale(QLocale::German).toString(static_cast<qulonglong>(*run->result)) +
               QStringLiteral(" Alarme exportiert nach ") + run->path;
    } else if (run->cancel) {
        text = QStringLiteral("Export abgebrochen, keine Datei geschrieben");
    } else {
        text =
            QStringLiteral("Export fehlgeschlagen: ") + QString::fromStdString(run->result.error());
    }
    m_exportStatus->setText(text);
    emit exportFinished(ok, text);
}

}  // namespace lw
