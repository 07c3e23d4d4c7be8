#pragma once
// Keeps the connection's losses and returns in the history beside the alarms, as the phase
// states them: a lost connection (or one given up for silence) and the login that follows it.
#include <QMetaObject>

#include "connection/connection_phase.h"
#include "store/history_writer.h"

namespace lw {

class ConnectionHistory {
  public:
    ConnectionHistory(ConnectionPhaseState& phases, HistoryWriter& writer);
    ~ConnectionHistory();
    ConnectionHistory(const ConnectionHistory&) = delete;
    ConnectionHistory& operator=(const ConnectionHistory&) = delete;

  private:
    void changed(ConnectionPhase phase, PhaseReason reason);

    HistoryWriter& m_writer;
    QMetaObject::Connection m_connection;
    bool m_connected = false;
    bool m_lost = false;
};

}  // namespace lw
