#pragma once
// The command input line: Return sends what the field shows, as one line, to the server.
#include "connection/server_link.h"
#include "core/control_model.h"
#include "core/program_state.h"

namespace lw {

class CommandLine {
  public:
    explicit CommandLine(ProgramState& state, ControlModel& controls, ServerLink& link)
        : m_state(state), m_controls(controls), m_link(link) {}

    // The code of every character typed into edEingabe (13 for Return), before the field's
    // own handling.
    void edEingabe_KeyPress(int keyAscii);

  private:
    ProgramState& m_state;
    ControlModel& m_controls;
    ServerLink& m_link;
};

}  // namespace lw
