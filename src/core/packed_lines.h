#pragma once
// Lines of 8-bit text packed back to back in one buffer, so that an entry costs little more
// than its own text, with the oldest ones dropped cheaply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace lw
