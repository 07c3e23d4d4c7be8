/*
 * Turns connection phases and their reasons into fixed English words, and keeps the current pair,
 * announcing it by signal when either half changes. The names are string literals, so callers may
 * keep the pointers and must not free them.
 */
#include "connection/connection_phase.h"

namespace lw {

const char* phaseName(ConnectionPhase phase) {
    switch (phase) {
        case ConnectionPhase::Disconnected:
            return "disconnected";
        case ConnectionPhase::Connecting:
            return "connecting";
        case ConnectionPhase::LoggingIn:
            return "logging in";
        case ConnectionPhase::Connected:
            return "connected";
        case ConnectionPhase::WaitingToRetry:
            return "waiting to retry";
        case ConnectionPhase::Stopped:
            return "stopped";
    }
    // Reached by a value without a case above; as there is no default label, compilers can warn of
    // a forgotten enumerator.
    return "?";
}

const char* reasonName(PhaseReason reason) {
    switch (reason) {
        case PhaseReason::None:
            return "none";
        case PhaseReason::UserConnect:
            return "user connect";
        case PhaseReason::Unattended:
            return "unattended connect";
        case PhaseReason::Retry:
            return "retry";
        case PhaseReason::LoginSent:
            return "login sent";
        case PhaseReason::LoginAccepted:
            return "login accepted";
        case PhaseReason::InvalidAddress:
            return "invalid address";
        case PhaseReason::Refused:
            return "refused";
        case PhaseReason::NoAnswer:
            return "no answer";
        case PhaseReason::LoginRefused:
            return "login refused";
        case PhaseReason::ConnectionLost:
            return "connection lost";
        case PhaseReason::ServerClosed:
            return "server closed";
        case PhaseReason::Silence:
            return "silence";
        case PhaseReason::GaveUp:
            return "gave up";
        case PhaseReason::ManualDisconnect:
            return "manual disconnect";
        case PhaseReason::ProgramEnd:
            return "program end";
    }
    return "?";
}

void ConnectionPhaseState::set(ConnectionPhase phase, PhaseReason reason) {
    // Only an exact repeat is silent: Connecting with UserConnect followed by Connecting with
    // Retry is still announced.
    if (phase == m_phase && reason == m_reason) {
        return;
    }
    // Stored before the signal, so that a directly connected slot reading the state sees the new
    // pair, and a nested set() is compared with it.
    m_phase = phase;
    m_reason = reason;
    emit changed(phase, reason);
}

}  // namespace lw
