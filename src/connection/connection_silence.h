#pragma once
// A connection that stands but carries nothing is the failure an alarm client must not
// miss: a hung server or a half-open TCP connection look connected for hours. The server's
// keep-alive and its answers to the supervision's test count; when no byte at all has come for
// the set time, the connection is rebuilt.
#include <cstdint>

#include "connection/client_parts.h"
#include "connection/connection_sequence.h"

namespace lw {

class ConnectionSilence {
  public:
    // minutes 0: never.
    ConnectionSilence(ClientParts parts, ConnectionSequence& sequence, int minutes)
        : m(std::move(parts)), m_sequence(sequence), m_minutes(minutes) {}

    // Called about once a second; looks at the bytes that arrived since the last call.
    void tick();

  private:
    ClientParts m;
    ConnectionSequence& m_sequence;
    int m_minutes;
    std::int64_t m_bytes = -1;  // bytes of this connection at the last change; -1: none
    std::int64_t m_since = 0;   // steady seconds of that change
};

}  // namespace lw
