#pragma once
// The table that binds control events to their handlers by name.
#include <QObject>
#include <functional>
#include <vector>

namespace lw {

enum class EventKind {
    MouseDown,     // mouse button pressed on the control
    Click,         // button clicked
    CheckChange,   // a switch's check state changed in the model, by the user or the program
    KeyPress,      // character typed; the handler gets the key event's text
    Tick,          // timer tick
    CloseRequest,  // the window is asked to close
};

struct EventBinding {
    const char* handler;  // the handler's name, e.g. "tmrRead_Timer"
    QObject* source;
    EventKind event;
    std::function<void(QEvent*)> run;  // gets the Qt event where there is one, else nullptr
};

// Connects every row of the table to its control. The rows must outlive the controls'
// event delivery, so the table is kept by the caller.
void bindEvents(const std::vector<EventBinding>& table);

}  // namespace lw
