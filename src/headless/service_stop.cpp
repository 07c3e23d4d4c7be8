/*
 * Whichever of request() and started() comes second closes the controls, request() directly,
 * started() through a zero timer that dies with the model.
 */
#include "headless/service_stop.h"

#include <QTimer>

namespace lw {

void ServiceStop::request() {
    m_notify.stopping();
    if (m_controls != nullptr) {
        m_controls->close();
    } else {
        m_asked = true;
    }
}

bool ServiceStop::started(ControlModel& controls) {
    m_controls = &controls;
    if (m_asked) {
        QTimer::singleShot(0, &controls, [&controls] { controls.close(); });
    }
    return m_asked;
}

}  // namespace lw
