#pragma once
// A stop (SIGTERM, SIGINT) that comes while the client starts, which can take seconds while
// the secret store is asked, is kept and carried out once the controls are ready: it still ends
// with the closing line instead of killing the process.
#include "core/control_model.h"
#include "headless/service_notify.h"

namespace lw {

class ServiceStop {
  public:
    explicit ServiceStop(ServiceNotify& notify) : m_notify(notify) {}

    // From the termination signals, on the event loop.
    void request();
    // The start went well: a stop asked meanwhile closes the controls from the event loop;
    // else false, and the caller goes on.
    bool started(ControlModel& controls);
    bool asked() const { return m_asked; }

  private:
    ServiceNotify& m_notify;
    ControlModel* m_controls = nullptr;
    bool m_asked = false;
};

}  // namespace lw
