#pragma once
// The received bytes of the connection, cut into the server's lines.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace lw {

// Collects received bytes and hands them out line by line. A line ends with a LF, normally
// preceded by its CR ("\r\n"); a LF alone ends a line too, so a server or proxy that sends
// bare LF loses nothing. CR and LF may arrive in separate receives; an incomplete tail waits
// for the rest. A tail that grows past kMaxTailBytes without a line end is handed out as a
// line of its own (without line end), so a server that never ends its line cannot fill the
// memory. No byte is lost or changed: the lines taken, put together, are exactly the bytes
// fed, each line with its own ending.
class LineFramer {
  public:
    static constexpr std::size_t kMaxTailBytes = 65536;

    void feed(std::string_view bytes);

    bool hasLine() const { return !m_lines.empty(); }
    // The oldest complete line, line end included, without taking it. Throws when there is none.
    const std::string& frontLine() const;
    // Takes the oldest complete line, line end included. Throws when there is none.
    std::string takeLine();

    void clear();

    // The complete lines waiting, oldest first, line end included.
    const std::deque<std::string>& lines() const { return m_lines; }
    // All bytes fed and not yet taken: complete lines and the incomplete tail.
    std::size_t pendingBytes() const { return m_lineBytes + m_tail.size(); }

  private:
    std::deque<std::string> m_lines;
    std::size_t m_lineBytes = 0;
    std::string m_tail;
    // m_tail[0, m_scanned) has been searched for line ends already.
    std::size_t m_scanned = 0;
};

}  // namespace lw
