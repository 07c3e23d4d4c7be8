#pragma once
// Every 600 ticks of tmrOK (120 s) the server is tested with "202"; the answer, read one tick
// later, decides whether the login is refreshed, an unfinished sequence resumed, or the
// connection rebuilt.
#include "connection/client_parts.h"
#include "connection/connection_sequence.h"

namespace lw {

class Supervision {
  public:
    Supervision(ClientParts parts, ConnectionSequence& sequence)
        : m(std::move(parts)), m_sequence(sequence) {}

    void tmrOK_Timer();

  private:
    void testAnswer();

    ClientParts m;
    ConnectionSequence& m_sequence;
};

}  // namespace lw
