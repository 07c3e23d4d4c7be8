/*
 * Turns arrivals and the end of the link into queued receive ticks, which run only while tmrRead
 * is active. At program end receiveRest polls until the link is quiet or the time limit is
 * reached, then calls its callback once.
 */
#include "connection/receive_drive.h"

#include <utility>

namespace lw {

ReceiveDrive::ReceiveDrive(ServerLink& link, QTimer* tmrRead, std::function<void()> runTick)
    : m_link(link), m_tmrRead(tmrRead), m_runTick(std::move(runTick)) {
    connect(&m_link, &ServerLink::dataArrived, this, &ReceiveDrive::schedule);
    connect(&m_link, &ServerLink::ended, this, &ReceiveDrive::schedule);
    connect(&m_link, &ServerLink::dataArrived, this, [this] {
        if (m_restClock.isValid()) {
            m_lastArrival = m_restClock.elapsed();
        }
    });
    m_restCheck.setInterval(10);
    connect(&m_restCheck, &QTimer::timeout, this, &ReceiveDrive::checkRest);
}

void ReceiveDrive::receiveRest(std::function<void()> done) {
    m_restDone = std::move(done);
    m_restClock.start();
    m_lastArrival = 0;
    if (m_link.bytesWaiting() > 0) {
        schedule();
    }
    m_restCheck.start();
    checkRest();
}

void ReceiveDrive::checkRest() {
    if (!m_restDone) {
        return;
    }
    const qint64 now = m_restClock.elapsed();
    const bool quiet = m_link.bytesWaiting() == 0 && now - m_lastArrival >= kFinalQuietMs;
    // With tmrRead off no tick would fetch the remaining bytes, so waiting ends at once.
    if (m_tmrRead->isActive() && !quiet && now < kFinalLimitMs) {
        return;
    }
    m_restCheck.stop();
    // Emptied before the call, so a checkRest reached from within the callback returns
    // immediately.
    std::exchange(m_restDone, nullptr)();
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
    // Cleared before the tick, so that data arriving during it can queue another.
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
