/*
 * Resets the login texts and the connection counters; switches, OutputLine and the receive fields
 * keep their values.
 */
#include "core/program_state.h"

namespace lw {

void InitGlobals(ProgramState& state, const std::string& appDir) {
    state.AppDir = appDir;
    state.SendText.clear();
    state.UserName.clear();
    state.Password.clear();
    state.ServerConfirmed = 0;
    state.SupervisionTicks = 0;
    state.ConnectStep = 0;
}

}  // namespace lw
