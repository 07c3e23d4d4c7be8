#pragma once
// Every 600 ticks of tmrOK (120 s) the server is tested with "202"; the answer, read one tick
// later, decides whether the login is refreshed, an unfinished sequence resumed, or the
// connection rebuilt.
#include "alarms/message_dispatcher.h"
#include "connection/connection_sequence.h"
#include "connection/server_link.h"
#include "core/control_model.h"
#include "core/held_failure.h"
#include "core/program_state.h"

namespace lw {

class Supervision {
  public:
    Supervision(ProgramState& state, ControlModel& controls, ServerLink& link,
                MessageDispatcher& dispatcher, HeldFailure& held, ConnectionSequence& sequence)
        : m_state(state),
          m_controls(controls),
          m_link(link),
          m_dispatcher(dispatcher),
          m_held(held),
          m_sequence(sequence) {}

    void tmrOK_Timer();

  private:
    void testAnswer();

    ProgramState& m_state;
    ControlModel& m_controls;
    ServerLink& m_link;
    MessageDispatcher& m_dispatcher;
    HeldFailure& m_held;
    ConnectionSequence& m_sequence;
};

}  // namespace lw
