#include "receive_drive.h"

namespace lw {

ReceiveDrive::ReceiveDrive(ServerLink& link, QTimer* tmrRead, std::function<void()> runTick)
    : m_link(link), m_tmrRead(tmrRead), m_runTick(std::move(runTick)) {
    connect(&m_link, &ServerLink::dataArrived, this, &ReceiveDrive::schedule);
    connect(&m_link, &ServerLink::ended, this, &ReceiveDrive::schedule);
}

// Queued, so that a burst of arrivals costs one tick and other events keep their turn.
void ReceiveDrive::schedule() {
    if (m_scheduled) {
        return;
    }
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &ReceiveDrive::run, Qt::QueuedConnection);
}

void ReceiveDrive::run() {
    m_scheduled = false;
    if (!m_tmrRead->isActive()) {
        return;
    }
    m_runTick();
    if (m_tmrRead->isActive() && (m_link.bytesWaiting() > 0 || m_link.hasEnded())) {
        schedule();
    }
}

}  // namespace lw
