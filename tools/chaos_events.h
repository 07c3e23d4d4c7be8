#pragma once
// leitwerk-chaos's event log: one line per thing the server did or saw, so that a test can
// tell afterwards which alarm went out on which connection, and when.
//   <steady µs> <event> <connection or -> [<first byte µs>] [<text>]
// Times are CLOCK_MONOTONIC microseconds, the clock of std::chrono::steady_clock. Texts have
// backslash, CR, LF and every byte outside printable ASCII written as escapes (\\ \r \n \xHH).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace lw::chaos {

std::int64_t steadyMicros();

// The escapes above; decodable with sim::decodeEscapes.
std::string escapeText(std::string_view bytes);

class EventLog {
  public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Starts an empty log at path; false when it cannot be written. Without a path nothing
    // is logged.
    bool open(const std::string& path);

    // connection 0 is written as "-".
    void write(std::string_view event, std::uint64_t connection, std::string_view text = {});
    // A line of the script, or one sent in front of a greeting, complete on a connection.
    void writeLine(std::string_view event, std::uint64_t connection, std::int64_t firstByteMicros,
                   std::string_view line);

  private:
    std::FILE* m_file = nullptr;
};

}  // namespace lw::chaos
