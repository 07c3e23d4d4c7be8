#include "ui/output_list_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>

#include "ui/cp1252.h"

namespace lw {

void PackedLines::append(std::string_view line) {
    m_text.append(line);
    m_ends.push_back(m_text.size());
    m_longest = std::max(m_longest, line.size());
}

std::string_view PackedLines::line(std::size_t index) const {
    const std::size_t stored = index + m_dropped;
    const std::uint64_t begin = stored == 0 ? 0 : m_ends[stored - 1];
    return std::string_view(m_text).substr(begin, m_ends[stored] - begin);
}

void PackedLines::dropOldest(std::size_t count) {
    m_dropped += std::min(count, size());
    // A move costs as much as the lines still held; waiting until the dropped ones make up a
    // quarter of the buffer spreads that over at least a third as many appends.
    if (m_dropped * 4 >= m_ends.size()) {
        compact();
    }
}

void PackedLines::compact() {
    if (m_dropped == 0) {
        return;
    }
    const std::uint64_t base = m_ends[m_dropped - 1];
    m_text.erase(0, base);
    m_ends.erase(m_ends.begin(), m_ends.begin() + static_cast<std::ptrdiff_t>(m_dropped));
    m_dropped = 0;
    // The longest line may have been among the dropped ones; the walk costs no more than the
    // move above.
    m_longest = 0;
    std::uint64_t begin = 0;
    for (std::uint64_t& end : m_ends) {
        end -= base;
        m_longest = std::max<std::size_t>(m_longest, end - begin);
        begin = end;
    }
}

OutputListView::OutputListView(QWidget* parent, std::size_t capacity)
    : QAbstractScrollArea(parent), m_capacity(std::max<std::size_t>(1, capacity)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

int OutputListView::rowHeight() const {
    return std::max(1, fontMetrics().height());
}

int OutputListView::visibleRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

long OutputListView::firstVisibleRow() const {
    return std::max(0L, verticalScrollBar()->value() - m_droppedSinceSync);
}

void OutputListView::addEntry(std::string_view line) {
    if (m_lines.size() >= static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("Ausgabeliste ist voll");
    }
    m_lines.append(line);
    if (m_lines.size() > m_capacity) {
        const long dropped = static_cast<long>(m_lines.size() - m_capacity);
        m_lines.dropOldest(m_lines.size() - m_capacity);
        // The selection stays on its entry, or ends with it.
        if (m_selected >= 0) {
            m_selected = m_selected >= dropped ? m_selected - dropped : -1;
        }
        m_droppedSinceSync += dropped;
    }
    scheduleSync();
}

void OutputListView::selectEntry(std::size_t index) {
    if (index >= m_lines.size()) {
        throw std::out_of_range("Ungültiger Listeneintrag");
    }
    select(static_cast<long>(index));
}

void OutputListView::select(long index) {
    m_selected = index;
    m_bringSelectedIntoView = true;
    scheduleSync();
}

void OutputListView::scheduleSync() {
    if (!m_syncPending) {
        m_syncPending = true;
        QMetaObject::invokeMethod(
            this, [this] { sync(); }, Qt::QueuedConnection);
    }
}

void OutputListView::sync() {
    m_syncPending = false;
    const int rows = visibleRows();
    const int count = static_cast<int>(m_lines.size());
    // Rows in view stay on their entries when older ones leave the list.
    const int kept = static_cast<int>(firstVisibleRow());
    m_droppedSinceSync = 0;
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setRange(0, std::max(0, count - rows));
    verticalScrollBar()->setValue(kept);
    const int width = static_cast<int>(m_lines.longest()) * fontMetrics().averageCharWidth() + 4;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    if (m_bringSelectedIntoView && m_selected >= 0) {
        const int top = verticalScrollBar()->value();
        const int row = static_cast<int>(m_selected);
        if (row < top) {
            verticalScrollBar()->setValue(row);
        } else if (row >= top + rows) {
            verticalScrollBar()->setValue(row - rows + 1);
        }
    }
    m_bringSelectedIntoView = false;
    viewport()->update();
}

void OutputListView::paintEvent(QPaintEvent*) {
    if (m_syncPending) {
        sync();
    }
    QPainter painter(viewport());
    const int h = rowHeight();
    const long top = firstVisibleRow();
    const int x = 2 - horizontalScrollBar()->value();
    const long end =
        std::min<long>(top + viewport()->height() / h + 1, static_cast<long>(m_lines.size()));
    for (long row = top; row < end; ++row) {
        const QRect rect(0, static_cast<int>(row - top) * h, viewport()->width(), h);
        if (row == m_selected) {
            painter.fillRect(rect, palette().highlight());
            painter.setPen(palette().highlightedText().color());
        } else {
            painter.setPen(palette().text().color());
        }
        painter.drawText(rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fromCp1252(m_lines.line(static_cast<std::size_t>(row))));
    }
}

void OutputListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    sync();
}

void OutputListView::mousePressEvent(QMouseEvent* event) {
    const long row = firstVisibleRow() + event->position().toPoint().y() / rowHeight();
    if (row >= 0 && row < static_cast<long>(m_lines.size())) {
        select(row);
    }
}

void OutputListView::keyPressEvent(QKeyEvent* event) {
    const long last = static_cast<long>(m_lines.size()) - 1;
    long row = m_selected;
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
    if (last >= 0) {
        select(std::clamp(row, 0L, last));
    }
}

void OutputListView::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace lw
