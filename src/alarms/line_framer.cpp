#include "alarms/line_framer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lw {

void LineFramer::feed(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    m_tail.append(bytes);

    // Lines are cut out by offset and the tail is compacted once per feed, so the work stays
    // linear in the bytes received however they are split.
    std::size_t start = 0;
    std::size_t pos = m_scanned;
    for (;;) {
        // A line end further out than this cannot belong to the current line: the cap hits first.
        const std::size_t limit = std::min(m_tail.size(), start + kMaxTailBytes + 1);
        std::size_t lineEnd = std::string::npos;
        if (pos < limit) {
            // Any LF ends the line, with the CR before it or alone; the line keeps it either way.
            const void* hit = std::memchr(m_tail.data() + pos, '\n', limit - pos);
            if (hit == nullptr) {
                pos = limit;
            } else {
                lineEnd =
                    static_cast<std::size_t>(static_cast<const char*>(hit) - m_tail.data()) + 1;
            }
        }
        if (lineEnd == std::string::npos) {
            if (m_tail.size() - start <= kMaxTailBytes) {
                break;
            }
            lineEnd = start + kMaxTailBytes;
        }
        m_lines.push_back(m_tail.substr(start, lineEnd - start));
        m_lineBytes += lineEnd - start;
        start = lineEnd;
        pos = start;
    }
    m_tail.erase(0, start);
    m_scanned = pos - start;
}

const std::string& LineFramer::frontLine() const {
    if (m_lines.empty()) {
        throw std::logic_error("LineFramer: no complete line");
    }
    return m_lines.front();
}

std::string LineFramer::takeLine() {
    if (m_lines.empty()) {
        throw std::logic_error("LineFramer: no complete line");
    }
    std::string line = std::move(m_lines.front());
    m_lines.pop_front();
    m_lineBytes -= line.size();
    return line;
}

void LineFramer::clear() {
    m_lines.clear();
    m_lineBytes = 0;
    m_tail.clear();
    m_scanned = 0;
}

}  // namespace lw
