#include "connection/receive_loop.h"

namespace lw {

void ReceiveLoop::tmrRead_Timer() {
    disableTimer(m_controls.tmrRead);
    const ReceiveStatus status = m_link.receive();
    // Reception goes on even when a line could not be logged: a stopped loop would hold back
    // every later alarm.
    m_held.run([this] { m_dispatcher.dispatchPending(m_link.input()); });
    if (status == ReceiveStatus::Closed || status == ReceiveStatus::Error) {
        // Waiting for the next supervision cycle could lose two minutes of alarms.
        m_connectionLost(status == ReceiveStatus::Closed);
        return;
    }
    enableTimer(m_controls.tmrRead);
}

}  // namespace lw
