#pragma once
// What the handlers of the program work on, handed to each of them by the wiring.
#include <functional>

#include "alarms/message_dispatcher.h"
#include "connection/server_link.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/dialogs.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

struct ClientParts {
    ProgramState& state;
    ControlModel& controls;
    OutputPath& output;
    Dialogs& dialogs;
    const Clock& clock;
    ServerLink& link;
    // Dispatches what arrives before an answer the handlers wait for.
    MessageDispatcher& dispatcher;
    // Log failures that must not cut a connection path short; raised when the handler ends.
    HeldFailure& held;
    // Closes the window (or what stands for it) and ends the program.
    std::function<void()> endProgram;
};

}  // namespace lw
