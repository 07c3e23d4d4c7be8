#pragma once
// Every handler runs inside this guard: its path runs to the end, a log failure held on the
// way is raised after it, and no exception crosses into Qt's frames. A failure is reported
// with the handler's name.
#include <QObject>
#include <functional>
#include <string>

#include "core/dialogs.h"
#include "core/held_failure.h"
#include "ui/event_bindings.h"

namespace lw {

class HandlerGuard {
  public:
    // faceDialogs: the face without a window, whose own line reports failures; nullptr with a
    // window, where the guarded application shows its box.
    HandlerGuard(HeldFailure& held, Dialogs* faceDialogs) : m_held(held), m_face(faceDialogs) {}

    EventBinding guarded(const char* name, QObject* source, EventKind kind,
                         std::function<void(QEvent*)> run);
    void report(const std::string& what);
    // Reports a failure held outside any handler (the start), if there is one.
    void reportHeld();

  private:
    HeldFailure& m_held;
    Dialogs* m_face;
};

}  // namespace lw
