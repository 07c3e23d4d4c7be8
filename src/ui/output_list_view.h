#pragma once
// The output list lbA1 on the screen. It draws only the rows in view of the packed lines, so
// appending costs the same with a million entries as with ten.
#include <QAbstractScrollArea>

#include "core/output_lines.h"

namespace lw {

class OutputListView final : public QAbstractScrollArea {
    Q_OBJECT
  public:
    OutputListView(OutputLines& lines, QWidget* parent);

    OutputLines& lines() { return m_lines; }
    // Index of the first row in view.
    long firstVisibleRow() const;

  signals:
    // "Verlauf…" from the context menu.
    void historyRequested();

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int rowHeight() const;
    int visibleRows() const;
    void select(long index);
    void onEntryAdded(long dropped);
    // Scroll bars and scroll position follow the entries once per turn of the event loop, not
    // once per entry: a burst of alarm lines costs one update.
    void scheduleSync();
    void sync();

    OutputLines& m_lines;
    // Entries dropped since the last sync: the scroll bar still counts them.
    long m_droppedSinceSync = 0;
    bool m_syncPending = false;
    bool m_bringSelectedIntoView = false;
};

}  // namespace lw
