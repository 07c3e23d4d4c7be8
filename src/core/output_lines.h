#pragma once
// The output list lbA1 as the program keeps it: the newest entries, packed, and the selection.
// A server that floods the client must not fill the machine's memory, and every line is in
// AW.dat anyway, so only the newest kCapacity entries are kept. A window draws it.
#include <QObject>
#include <cstddef>
#include <string_view>

#include "core/output_path.h"
#include "core/packed_lines.h"

namespace lw {

class OutputLines final : public QObject, public OutputList {
    Q_OBJECT
  public:
    static constexpr std::size_t kCapacity = 1'000'000;

    explicit OutputLines(QObject* parent, std::size_t capacity = kCapacity);

    std::size_t capacity() const { return m_capacity; }

    // Appends the line; when the list is full the oldest entry leaves it, and the indices of
    // the others and the selection move down with them.
    void addEntry(std::string_view line) override;
    std::size_t entryCount() const override { return m_lines.size(); }
    // Selects the entry; a view brings it into sight.
    void selectEntry(std::size_t index) override;

    std::string_view entry(std::size_t index) const { return m_lines.line(index); }
    // Index of the selected entry, or -1 (also once the selected entry has left the list).
    long selectedIndex() const { return m_selected; }
    std::size_t longest() const { return m_lines.longest(); }
    std::size_t bytesReserved() const { return m_lines.bytesReserved(); }

  signals:
    // One entry was appended and `dropped` of the oldest left the list.
    void entryAdded(long dropped);
    void selectionChanged();

  private:
    PackedLines m_lines;
    std::size_t m_capacity;
    long m_selected = -1;
};

}  // namespace lw
