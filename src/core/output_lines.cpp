/*
 * Keeps the newest entries up to a fixed capacity and carries the selection along as old ones
 * leave. Signals go out last, when entries and selection already agree.
 */
#include "core/output_lines.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace lw {

// A capacity of at least 1 means the entry just added is still there for the caller to select.
OutputLines::OutputLines(QObject* parent, std::size_t capacity)
    : QObject(parent), m_capacity(std::max<std::size_t>(1, capacity)) {
    setObjectName("lbA1");
}

void OutputLines::addEntry(std::string_view line) {
    // Indices are handed out as long, which has only 32 bits on some platforms.
    if (m_lines.size() >= static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("Ausgabeliste ist voll");
    }
    m_lines.append(line);
    long dropped = 0;
    if (m_lines.size() > m_capacity) {
        dropped = static_cast<long>(m_lines.size() - m_capacity);
        m_lines.dropOldest(m_lines.size() - m_capacity);
        // The selection stays on its entry, or ends with it.
        if (m_selected >= 0) {
            // With one entry dropped, selection 5 becomes 4 and selection 0 becomes -1.
            m_selected = m_selected >= dropped ? m_selected - dropped : -1;
        }
    }
    // A selection moved or ended above gives no selectionChanged; `dropped` is the only hint of
    // it.
    emit entryAdded(dropped);
}

void OutputLines::selectEntry(std::size_t index) {
    if (index >= m_lines.size()) {
        throw std::out_of_range("Ungültiger Listeneintrag");
    }
    m_selected = static_cast<long>(index);
    emit selectionChanged();
}

}  // namespace lw
