#pragma once
// The output list lbA1. It keeps the 8-bit lines packed in one buffer and draws only the rows
// in view, so appending costs the same with a million entries as with ten, and an entry costs
// little more than its own text. It holds the newest entries only: a server that floods the
// client must not fill the machine's memory, and every line is in AW.dat anyway.
#include <QAbstractScrollArea>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_path.h"

namespace lw {

class PackedLines {
  public:
    void append(std::string_view line);
    std::size_t size() const { return m_ends.size() - m_dropped; }
    std::string_view line(std::size_t index) const;
    // Forgets the count oldest lines (at most all of them). Their memory is given back to
    // later lines in one move once it is a fair share of the whole, so that dropping a line
    // costs O(1) on average rather than a shift of all the others.
    void dropOldest(std::size_t count);
    // Length of the longest line held; may still count a dropped line until the next move.
    std::size_t longest() const { return m_longest; }
    // Memory reserved for the lines, in bytes.
    std::size_t bytesReserved() const {
        return m_text.capacity() + m_ends.capacity() * sizeof(std::uint64_t);
    }

  private:
    void compact();

    std::string m_text;                 // all lines, back to back
    std::vector<std::uint64_t> m_ends;  // end offset of each line in m_text
    std::size_t m_dropped = 0;          // lines at the front of m_text that no longer count
    std::size_t m_longest = 0;
};

class OutputListView final : public QAbstractScrollArea, public OutputList {
    Q_OBJECT
  public:
    // The newest entries kept; older ones leave the list.
    static constexpr std::size_t kCapacity = 1'000'000;

    explicit OutputListView(QWidget* parent, std::size_t capacity = kCapacity);

    std::size_t capacity() const { return m_capacity; }

    // Appends the line; when the list is full the oldest entry leaves it, and the indices of
    // the others, the selection and the rows in view move down with them.
    void addEntry(std::string_view line) override;
    std::size_t entryCount() const override { return m_lines.size(); }
    // Selects the entry and brings it into view.
    void selectEntry(std::size_t index) override;

    std::string_view entry(std::size_t index) const { return m_lines.line(index); }
    // Index of the selected entry, or -1 (also once the selected entry has left the list).
    long selectedIndex() const { return m_selected; }
    // Index of the first row in view.
    long firstVisibleRow() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int rowHeight() const;
    int visibleRows() const;
    void select(long index);
    // Scroll bars and scroll position follow the entries once per turn of the event loop, not
    // once per entry: a burst of alarm lines costs one update.
    void scheduleSync();
    void sync();

    PackedLines m_lines;
    std::size_t m_capacity;
    long m_selected = -1;
    // Entries dropped since the last sync: the scroll bar still counts them.
    long m_droppedSinceSync = 0;
    bool m_syncPending = false;
    bool m_bringSelectedIntoView = false;
};

}  // namespace lw
