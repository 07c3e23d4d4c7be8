#pragma once
// Where the connection to the server stands, stated once: the sequence sets it, everything
// that shows or watches the connection (tray, silence watch) reads it or follows its signal
// instead of guessing from which timers run.
#include <QObject>

namespace lw {

enum class ConnectionPhase {
    Disconnected,    // nothing started yet
    Connecting,      // socket opened, waiting for the server's greeting
    LoggingIn,       // login sent on a standing connection, its answer not yet in
    Connected,       // logged in: alarms arrive
    WaitingToRetry,  // failed or lost; the next attempt follows by itself
    Stopped,         // the user's Disconnect or the program's end: no further attempt
};

enum class PhaseReason {
    None,
    UserConnect,
    Unattended,  // autostart, service start or the supervision
    Retry,
    LoginSent,
    LoginAccepted,
    InvalidAddress,
    Refused,       // the connect failed: nobody listens there
    NoAnswer,      // no greeting or no login answer in time
    LoginRefused,  // the server answered the login with "101"
    ConnectionLost,
    ServerClosed,
    Silence,  // no byte for the set time
    GaveUp,   // the sequence ran past its last step
    ManualDisconnect,
    ProgramEnd,
};

// Short English texts for diagnosis and tests.
const char* phaseName(ConnectionPhase phase);
const char* reasonName(PhaseReason reason);

class ConnectionPhaseState final : public QObject {
    Q_OBJECT
  public:
    ConnectionPhase phase() const { return m_phase; }
    PhaseReason reason() const { return m_reason; }
    // Emits changed when the phase or its reason differs from the current one.
    void set(ConnectionPhase phase, PhaseReason reason);

  signals:
    void changed(lw::ConnectionPhase phase, lw::PhaseReason reason);

  private:
    ConnectionPhase m_phase = ConnectionPhase::Disconnected;
    PhaseReason m_reason = PhaseReason::None;
};

}  // namespace lw
