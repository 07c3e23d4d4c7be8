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
}

std::string_view PackedLines::line(std::size_t index) const {
    const std::uint64_t begin = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(begin, m_ends[index] - begin);
}

OutputListView::OutputListView(QWidget* parent) : QAbstractScrollArea(parent) {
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
    return verticalScrollBar()->value();
}

void OutputListView::addEntry(std::string_view line) {
    if (m_lines.size() >= static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("Ausgabeliste ist voll");
    }
    m_lines.append(line);
    m_longest = std::max(m_longest, line.size());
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
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setRange(0, std::max(0, count - rows));
    const int width = static_cast<int>(m_longest) * fontMetrics().averageCharWidth() + 4;
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    if (m_bringSelectedIntoView) {
        m_bringSelectedIntoView = false;
        const int top = verticalScrollBar()->value();
        const int row = static_cast<int>(m_selected);
        if (row < top) {
            verticalScrollBar()->setValue(row);
        } else if (row >= top + rows) {
            verticalScrollBar()->setValue(row - rows + 1);
        }
    }
    viewport()->update();
}

void OutputListView::paintEvent(QPaintEvent*) {
    if (m_syncPending) {
        sync();
    }
    QPainter painter(viewport());
    const int h = rowHeight();
    const long top = verticalScrollBar()->value();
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
