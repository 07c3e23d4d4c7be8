#include "core/packed_lines.h"

#include <algorithm>
#include <cstddef>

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

}  // namespace lw
