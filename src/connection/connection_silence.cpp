/*
 * Compares the link's byte count with the last one seen and, when it stands still for m_minutes on
 * a standing connection, logs the silence and hands over to connectionLost.
 */
#include "connection/connection_silence.h"

#include <string>

namespace lw {

void ConnectionSilence::tick() {
    // Only a connection past its sequence is expected to carry data; the sequence watches the
    // rest.
    const ConnectionPhase phase = m_sequence.phase();
    const bool standing = phase == ConnectionPhase::Connected ||
                          (phase == ConnectionPhase::LoggingIn && m_state.ConnectStep == 0);
    if (m_minutes <= 0 || !m_link.connected() || !standing) {
        // No real count equals -1, so the next standing connection starts a fresh period even if
        // its count is 0.
        m_bytes = -1;
        return;
    }
    const std::int64_t now = m_clock.steadySeconds();
    const std::int64_t bytes = m_link.bytesArrived();
    if (bytes != m_bytes) {
        m_bytes = bytes;
        m_since = now;
        return;
    }
    // With 5 minutes set, 299 s still pass and 300 s trigger the rebuild.
    if (now - m_since < std::int64_t{m_minutes} * 60) {
        return;
    }
    m_bytes = -1;
    const Stamp stamp = m_clock.now();
    m_state.OutputLine = stamp.date + " " + stamp.time + " - Seit " + std::to_string(m_minutes) +
                         " Minuten keine Daten von FUNKWART, Verbindung wird neu aufgebaut";
    m_held.run([this] { m_output.showAndAlwaysLog(); });
    m_sequence.connectionLost(PhaseReason::Silence);
}

}  // namespace lw
