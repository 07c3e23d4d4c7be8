#pragma once
// The output list lbA1. It keeps the 8-bit lines packed in one buffer and draws only the rows
// in view, so appending costs the same with a million entries as with ten, and an entry costs
// little more than its own text.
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
    std::size_t size() const { return m_ends.size(); }
    std::string_view line(std::size_t index) const;

  private:
    std::string m_text;                 // all lines, back to back
    std::vector<std::uint64_t> m_ends;  // end offset of each line in m_text
};

class OutputListView final : public QAbstractScrollArea, public OutputList {
    Q_OBJECT
  public:
    explicit OutputListView(QWidget* parent);

    void addEntry(std::string_view line) override;
    std::size_t entryCount() const override { return m_lines.size(); }
    // Selects the entry and brings it into view.
    void selectEntry(std::size_t index) override;

    std::string_view entry(std::size_t index) const { return m_lines.line(index); }
    // Index of the selected entry, or -1.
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
    long m_selected = -1;
    std::size_t m_longest = 0;
    bool m_syncPending = false;
    bool m_bringSelectedIntoView = false;
};

}  // namespace lw
