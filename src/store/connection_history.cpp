#include "store/connection_history.h"

namespace lw {

ConnectionHistory::ConnectionHistory(ConnectionPhaseState& phases, HistoryWriter& writer)
    : m_writer(writer) {
    m_connection = QObject::connect(
        &phases, &ConnectionPhaseState::changed,
        [this](ConnectionPhase phase, PhaseReason reason) { changed(phase, reason); });
}

ConnectionHistory::~ConnectionHistory() {
    QObject::disconnect(m_connection);
}

void ConnectionHistory::changed(ConnectionPhase phase, PhaseReason reason) {
    if (phase == ConnectionPhase::Connected) {
        if (m_lost) {
            m_writer.connectionEvent(ConnectionEventKind::Restored,
                                     "Verbindung zu FUNKWART wieder hergestellt");
        }
        m_connected = true;
        m_lost = false;
        return;
    }
    // Only a connection that stood can be lost; failed attempts after it are the same outage.
    if (!m_connected || phase == ConnectionPhase::LoggingIn) {
        return;
    }
    m_connected = false;
    switch (reason) {
        case PhaseReason::Silence:
            m_lost = true;
            m_writer.connectionEvent(ConnectionEventKind::Silence,
                                     "Keine Daten von FUNKWART: Verbindung wird neu aufgebaut");
            break;
        case PhaseReason::ManualDisconnect:
        case PhaseReason::ProgramEnd:
            // Ended on purpose: the next login is no return from an outage.
            break;
        default:
            m_lost = true;
            m_writer.connectionEvent(ConnectionEventKind::Lost,
                                     "Verbindung zu FUNKWART unterbrochen");
            break;
    }
}

}  // namespace lw
