/*
 * Writes the event log as text, one flushed line per event, each stamped when it is written. Until
 * open() has succeeded, write() does nothing. Text is escaped on its way to the file, so a line
 * end inside the data cannot split an entry.
 */
#include "chaos_events.h"

#include <time.h>

namespace lw::chaos {

std::int64_t steadyMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::string escapeText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // A plain char may be signed. As unsigned, byte 0xE4 is 228, takes the last escape branch
        // and gives \xE4, with both halves valid indices into kDigits.
        const auto u = static_cast<unsigned char>(c);
        if (u == '\\') {
            out += "\\\\";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u >= 0x7F) {
            out += "\\x";
            out += kDigits[u >> 4];
            out += kDigits[u & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

EventLog::~EventLog() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

bool EventLog::open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void EventLog::write(std::string_view event, std::uint64_t connection, std::string_view text) {
    if (m_file == nullptr) {
        return;
    }
    const std::string id = connection == 0 ? "-" : std::to_string(connection);
    // The precision bounds the read, since a string_view need not end in a null byte.
    std::fprintf(m_file, "%lld %.*s %s", static_cast<long long>(steadyMicros()),
                 static_cast<int>(event.size()), event.data(), id.c_str());
    if (!text.empty()) {
        const std::string escaped = escapeText(text);
        std::fprintf(m_file, " %s", escaped.c_str());
    }
    std::fputc('\n', m_file);
    // Flushed per event, so a test can read the log while the server still runs.
    std::fflush(m_file);
}

void EventLog::writeLine(std::string_view event, std::uint64_t connection,
                         std::int64_t firstByteMicros, std::string_view line) {
    write(event, connection, std::to_string(firstByteMicros) + " " + std::string(line));
}

}  // namespace lw::chaos
