/*
 * Lists the open alarms and keeps the list in step with the shared OpenAlarms object. The buttons
 * only call acknowledge there; the rows follow its changed signal, which leads to refresh. That
 * rebuilds heading and rows, hides the window when nothing is open, and brings it to the front
 * only when the list has grown since the last refresh.
 */
#include "ui/open_alarms_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/cp1252.h"

namespace lw {

namespace {

// The values serve as column indices for header, resize modes and cells, so their order must match
// the header labels; ColumnCount comes out as 4.
enum Column { Time, Alarm, Text, Button, ColumnCount };

// A flood of open alarms must not make every new one rebuild thousands of rows; nobody reads
// further down than this, and "Alle quittieren" reaches the rest.
constexpr std::size_t kMaxRows = 100;

QString timeText(const AlarmEvent& event) {
    return fromCp1252(event.stamp.date + ' ' + event.stamp.time);
}

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable keeps the cell read-only; the tool tip gives the whole text
    // where the column cuts it off.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

}  // namespace

// The alarms are held by reference and must outlive the dialog.
OpenAlarmsDialog::OpenAlarmsDialog(OpenAlarms& open, std::string who, QWidget* parent)
    : QDialog(parent),
      m_open(open),
      m_who(std::move(who)),
      m_heading(new QLabel(this)),
      m_table(new QTableWidget(0, ColumnCount, this)),
      m_all(new QPushButton(QStringLiteral("Alle quittieren"), this)) {
    setWindowTitle(QStringLiteral("Offene Alarme"));
    setModal(false);
    QFont bigger = m_heading->font();
    bigger.setBold(true);
    bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
    m_heading->setFont(bigger);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Zeit"), QStringLiteral("Alarm"), QStringLiteral("Text"), QString()});
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(false);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(Time, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Alarm, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(Text, QHeaderView::Stretch);
    header->setSectionResizeMode(Button, QHeaderView::ResizeToContents);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_all);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(780, 280);
    connect(m_all, &QPushButton::clicked, this,
            [this] { m_open.acknowledge(kAcknowledgeAll, m_who); });
    // The comparison runs before refresh overwrites m_shown: going from 3 alarms to 4 gives true,
    // from 3 to 2 false. An acknowledgement thus updates the rows without taking the focus.
    connect(&m_open, &OpenAlarms::changed, this,
            [this] { refresh(m_open.alarms().size() > m_shown); });
    // Alarms already open at this point sent their signal before the connection existed, so the
    // first fill is done by hand.
    refresh(!m_open.empty());
}

void OpenAlarmsDialog::refresh(bool opened) {
    const std::vector<OpenAlarm>& alarms = m_open.alarms();
    m_shown = alarms.size();
    m_heading->setText(alarms.size() == 1
                           ? QStringLiteral("1 Alarm wartet auf Quittierung")
                           : QStringLiteral("%1 Alarme warten auf Quittierung").arg(alarms.size()));
    if (alarms.size() > kMaxRows) {
        m_heading->setText(m_heading->text() +
                           QStringLiteral(" (die neuesten %1 stehen hier)").arg(kMaxRows));
    }
    // Newest on top: that is the one people look for.
    const std::size_t rows = std::min(alarms.size(), kMaxRows);
    m_table->setRowCount(static_cast<int>(rows));
    int row = 0;
    // Walks back from the end of the vector, where the newest stands: of 250 alarms, rows 0 to 99
    // show indices 249 down to 150.
    for (auto it = alarms.rbegin(); row < static_cast<int>(rows); ++it, ++row) {
        m_table->setItem(row, Time, cell(timeText(it->event)));
        m_table->setItem(row, Alarm, cell(it->label));
        m_table->setItem(row, Text, cell(openAlarmText(it->event)));
        auto* button = new QPushButton(QStringLiteral("Quittieren"));
        // The id is copied into the handler, as the vector behind the iterator can change before
        // the click.
        const std::string id = it->event.id;
        connect(button, &QPushButton::clicked, this, [this, id] { m_open.acknowledge(id, m_who); });
        m_table->setCellWidget(row, Button, button);
    }
    if (alarms.empty()) {
        hide();
        return;
    }
    if (opened) {
        show();
        raise();
        activateWindow();
    }
}

}  // namespace lw
