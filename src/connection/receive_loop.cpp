#include "connection/receive_loop.h"

namespace lw {

void ReceiveLoop::tmrRead_Timer() {
    disableTimer(m.controls.tmrRead);
    const ReceiveStatus status = m.link.receive();
    // Reception goes on even when a line could not be logged: a stopped loop would hold back
    // every later alarm.
    m.held.run([this] { m.dispatcher.dispatchPending(m.link.input()); });
    if (status == ReceiveStatus::Closed || status == ReceiveStatus::Error) {
        // Waiting for the next supervision cycle could lose two minutes of alarms.
        m_connectionLost(status == ReceiveStatus::Closed);
        return;
    }
    enableTimer(m.controls.tmrRead);
}

}  // namespace lw
