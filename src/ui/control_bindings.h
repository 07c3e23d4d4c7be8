#pragma once
// The event-binding table of the program's controls, in its fixed order: which handler runs on
// which event of which control. Without a window only the rows whose source is part of the
// model.
#include <functional>
#include <vector>

#include "connection/command_line.h"
#include "connection/connection_sequence.h"
#include "connection/receive_loop.h"
#include "connection/supervision.h"
#include "core/control_model.h"
#include "core/field_switches.h"
#include "settings/settings_handlers.h"
#include "ui/event_bindings.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

namespace lw {

struct ControlParts {
    ControlModel& controls;
    MainWindow* window;  // nullptr without one
    FieldSwitches& fieldSwitches;
    ConnectionSequence& sequence;
    Supervision& supervision;
    CommandLine& commandLine;
    ReceiveLoop& receiveLoop;
    SettingsHandlers& settings;
    // The window's close box: the program's close (ProgramClose::closeAlways).
    std::function<void()> close;
};

// Every row but the close runs inside guard.
std::vector<EventBinding> controlBindings(HandlerGuard& guard, const ControlParts& parts);

}  // namespace lw
