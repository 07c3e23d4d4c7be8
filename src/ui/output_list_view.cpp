/*
 * Shows the entries of an OutputLines object as a scrollable list with one selected row, painting
 * only the rows in view. New entries and selection changes merely request a sync; sync() then runs
 * from the event loop, or sooner from a paint or resize, and brings scroll ranges, position and
 * selection into line. Until it has run, the scroll bar still counts entries that have left, so
 * the top row must be read through firstVisibleRow(). Mouse and keys change only the model's
 * selection, and the view follows through the model's signal.
 */
#include "ui/output_list_view.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/cp1252.h"

namespace lw {

OutputListView::OutputListView(OutputLines& lines, QWidget* parent)
    : QAbstractScrollArea(parent), m_lines(lines) {
    connect(&m_lines, &OutputLines::entryAdded, this, &OutputListView::onEntryAdded);
    connect(&m_lines, &OutputLines::selectionChanged, this, [this] {
        m_bringSelectedIntoView = true;
        scheduleSync();
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

// At least 1, because the height is used as a divisor.
int OutputListView::rowHeight() const {
    return std::max(1, fontMetrics().height());
}

// Counts whole rows, and at least 1, so that the page keys still move in a view lower than one
// row.
int OutputListView::visibleRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

// With the bar at 50 and 8 entries dropped since the last sync, the entry at the top is now row
// 42. If it has left the list itself, the view starts at row 0.
long OutputListView::firstVisibleRow() const {
    return std::max(0L, verticalScrollBar()->value() - m_droppedSinceSync);
}

void OutputListView::onEntryAdded(long dropped) {
    // The scroll bar still counts the entries that left until the next sync.
    m_droppedSinceSync += dropped;
    scheduleSync();
}

void OutputListView::select(long index) {
    m_lines.selectEntry(static_cast<std::size_t>(index));
}

void OutputListView::scheduleSync() {
    // The flag folds a burst of requests into one queued call; sync() clears it, so that the next
    // change queues a new one.
    if (!m_syncPending) {
        m_syncPending = true;
        QMetaObject::invokeMethod(
            this, [this] { sync(); }, Qt::QueuedConnection);
    }
}

void OutputListView::sync() {
    m_syncPending = false;
    const int rows = visibleRows();
    const int count = static_cast<int>(m_lines.entryCount());
    // Rows in view stay on their entries when older ones leave the list.
    const int kept = static_cast<int>(firstVisibleRow());
    m_droppedSinceSync = 0;
    verticalScrollBar()->setPageStep(rows);
    // With 100 entries and 8 whole rows the range ends at 92, which puts the last entry in the
    // bottom row.
    verticalScrollBar()->setRange(0, std::max(0, count - rows));
    verticalScrollBar()->setValue(kept);
    // The list font has a fixed pitch: the longest line is that many character advances wide,
    // taken unrounded, so that a line that fits asks for no scroll bar.
    const double advance = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    // The 4 extra pixels leave room for the 2-pixel inset at which paintEvent() starts the text.
    const int width =
        static_cast<int>(std::ceil(static_cast<double>(m_lines.longest()) * advance)) + 4;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    // Scrolls only after a selection change; otherwise each new entry would pull a reader back to
    // the selected row.
    if (m_bringSelectedIntoView && m_lines.selectedIndex() >= 0) {
        const int top = verticalScrollBar()->value();
        const int row = static_cast<int>(m_lines.selectedIndex());
        if (row < top) {
            verticalScrollBar()->setValue(row);
        } else if (row >= top + rows) {
            // Row 20 with 8 rows in view moves the top to 13, so that rows 13 to 20 show and the
            // selected one is at the bottom.
            verticalScrollBar()->setValue(row - rows + 1);
        }
    }
    m_bringSelectedIntoView = false;
    viewport()->update();
}

void OutputListView::paintEvent(QPaintEvent*) {
    // A paint can come before the queued call; catching up here keeps the scroll position and the
    // entries in step.
    if (m_syncPending) {
        sync();
    }
    QPainter painter(viewport());
    const int h = rowHeight();
    const long top = firstVisibleRow();
    const int x = 2 - horizontalScrollBar()->value();
    // One row more than fits whole, for the cut-off row at the bottom: 135 pixels at 13 a row give
    // 10 whole rows and 5 pixels of another.
    const long end =
        std::min<long>(top + viewport()->height() / h + 1, static_cast<long>(m_lines.entryCount()));
    for (long row = top; row < end; ++row) {
        const QRect rect(0, static_cast<int>(row - top) * h, viewport()->width(), h);
        if (row == m_lines.selectedIndex()) {
            painter.fillRect(rect, palette().highlight());
            painter.setPen(palette().highlightedText().color());
        } else {
            painter.setPen(palette().text().color());
        }
        // Scrolled 30 pixels to the right, x is -28: the rectangle begins left of the viewport and
        // the text moves with it.
        painter.drawText(rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fromCp1252(m_lines.entry(static_cast<std::size_t>(row))));
    }
}

void OutputListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    sync();
}

void OutputListView::mousePressEvent(QMouseEvent* event) {
    const long row = firstVisibleRow() + event->position().toPoint().y() / rowHeight();
    // A click in the blank area below the last entry gives a row past the end and leaves the
    // selection alone.
    if (row >= 0 && row < static_cast<long>(m_lines.entryCount())) {
        select(row);
    }
}

void OutputListView::keyPressEvent(QKeyEvent* event) {
    const long last = static_cast<long>(m_lines.entryCount()) - 1;
    // The keys may take this row outside the list; it is clamped below, so Page Up near the top
    // selects the first entry.
    long row = m_lines.selectedIndex();
    switch (event->key()) {
        case Qt::Key_Up:
            row -= 1;
            break;
        case Qt::Key_Down:
            row += 1;
            break;
        case Qt::Key_PageUp:
            row -= visibleRows();
            break;
        case Qt::Key_PageDown:
            row += visibleRows();
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = last;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // An empty list gives last = -1, and std::clamp() must not be called with an upper bound below
    // the lower one.
    if (last >= 0) {
        select(std::clamp(row, 0L, last));
    }
}

void OutputListView::scrollContentsBy(int, int) {
    // Rows are placed from the scroll bar values at each paint, so a scroll needs a full repaint
    // and no shifting of pixels.
    viewport()->update();
}

void OutputListView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("Verlauf…")), &QAction::triggered, this,
            &OutputListView::historyRequested);
    menu.exec(event->globalPos());
}

}  // namespace lw
