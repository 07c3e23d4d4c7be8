#pragma once
// A connection that stands but carries nothing is the failure an alarm client must not
// miss: a hung server or a half-open TCP connection look connected for hours. The server's
// keep-alive and its answers to the supervision's test count; when no byte at all has come for
// the set time, the connection is rebuilt.
#include <cstdint>

#include "connection/connection_sequence.h"
#include "connection/server_link.h"
#include "core/clock.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class ConnectionSilence {
  public:
    // minutes 0: never.
    ConnectionSilence(ProgramState& state, OutputPath& output, const Clock& clock, ServerLink& link,
                      HeldFailure& held, ConnectionSequence& sequence, int minutes)
        : m_state(state),
          m_output(output),
          m_clock(clock),
          m_link(link),
          m_held(held),
          m_sequence(sequence),
          m_minutes(minutes) {}

    // Called about once a second; looks at the bytes that arrived since the last call.
    void tick();

  private:
    ProgramState& m_state;
    OutputPath& m_output;
    const Clock& m_clock;
    ServerLink& m_link;
    HeldFailure& m_held;
    ConnectionSequence& m_sequence;
    int m_minutes;
    std::int64_t m_bytes = -1;  // bytes of this connection at the last change; -1: none
    std::int64_t m_since = 0;   // steady seconds of that change
};

}  // namespace lw
