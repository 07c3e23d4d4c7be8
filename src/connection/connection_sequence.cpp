#include "connection/connection_sequence.h"

#include <algorithm>

#include "connection/address_text.h"
#include "connection/awaited_answer.h"
#include "connection/login_encoding.h"
#include "connection/retry_delay.h"
#include "core/cp1252.h"
#include "core/text.h"

namespace lw {

namespace {

const std::string kNoConnection = w1252("Keine Verbindung zu FUNKWART, prüfe IP-Adresse ");
// Bounds the receives that empty a connection before it is closed (64 KiB).
constexpr int kDrainReceives = 64;

}  // namespace

ConnectionSequence::ConnectionSequence(ClientParts parts) : m(std::move(parts)) {
    m_retry.setObjectName("tmrRetry");
    m_retry.setSingleShot(true);
}

void ConnectionSequence::showInfo(const std::string& text) {
    m.controls.lblInfo->setText(text);
}

void ConnectionSequence::logLine(const std::string& text) {
    m.state.OutputLine = text;
    m.held.run([this] { m.output.ShowOutputLine(); });
}

void ConnectionSequence::cmdConnect_Click() {
    connectBy(false, PhaseReason::UserConnect);
}

void ConnectionSequence::connectUnattended() {
    connectBy(true, PhaseReason::Unattended);
}

void ConnectionSequence::tmrRetry_Timer() {
    connectBy(true, PhaseReason::Retry);
}

void ConnectionSequence::connectBy(bool unattended, PhaseReason why) {
    m_unattended = unattended;
    m_stopped = false;
    m_retry.stop();
    m.state.ConnectStep = 0;
    m_phase.set(ConnectionPhase::Connecting, why);
    enableTimer(m.controls.tmrNeustart);
}

void ConnectionSequence::tmrNeustart_Timer() {
    ++m.state.ConnectStep;
    disableTimer(m.controls.tmrRead);
    switch (m.state.ConnectStep) {
        case 1:
            if (!step1()) {
                return;
            }
            break;
        case 2:
            step2();
            break;
        case 3:
            step3();
            break;
        case 4:
            if (!step4()) {
                return;  // the program is ending
            }
            break;
        default:
            break;
    }
    closingRule();
}

bool ConnectionSequence::step1() {
    const std::string ip = m.controls.edIP->text();
    showInfo("Warten - Verbindungsversuch zu Server " + ip);
    // Success must come from this sequence's own "100", not from an earlier connection.
    m.state.ServerConfirmed = 0;
    m_greeted = false;
    m_loginSent = false;
    m_loginRefused = false;
    m.link.resetLibrary();
    if (!m.link.openSocket()) {
        return false;
    }
    const auto address = parseIpv4Address(ip);
    const auto port = parsePortText(m.controls.edPort->text());
    if (!address || *address == 0xFFFFFFFFu || !port) {
        const std::string reason = !address || *address == 0xFFFFFFFFu
                                       ? w1252("Ungültige Server-IP \"") + trimBlanks(ip) +
                                             "\" - bitte IPv4-Adresse eintragen"
                                       : w1252("Ungültiger Port \"") +
                                             trimBlanks(m.controls.edPort->text()) +
                                             "\" - bitte Zahl von 1 bis 65535 eintragen";
        m.state.ConnectStep = 4;
        return failedConclusion(reason, PhaseReason::InvalidAddress);
    }
    m.link.connectTo(*address, *port);
    m.controls.cmdDisconnect->setEnabled(true);
    m.controls.cmdConnect->setEnabled(false);
    showInfo("  Verbindung erfolgreich zu " + ip);
    m.state.SendText = "210";
    m.link.sendLine(m.state.SendText);
    return true;
}

void ConnectionSequence::step2() {
    m.link.receive();
    if (auto greeting = takeAwaitedAnswer(m.link.input(), m.dispatcher, m.held, isPositiveAnswer)) {
        takeGreeting(*greeting);
    }
    buildLoginFields();
    if (m.state.UserName.empty() || m.state.Password.empty()) {
        disableTimer(m.controls.tmrNeustart);
        return;
    }
    sendLoginMessage();
}

void ConnectionSequence::takeGreeting(const std::string& line) {
    m_greeted = true;
    m.state.ReceivedText = line;
    m.controls.lbA1->addEntry(blankControls(mid(withoutLineEnd(m.state.ReceivedText), 5, 21)));
    showInfo("Verbindung zu FUNKWART OK");
    m.state.ServerConfirmed = 1;
    m.dispatcher.takeInformationBlock(m.link.input());
}

void ConnectionSequence::takeLateGreeting() {
    if (m_greeted) {
        return;
    }
    if (auto greeting = takeAwaitedAnswer(m.link.input(), m.dispatcher, m.held, isPositiveAnswer)) {
        takeGreeting(*greeting);
        if (m_loginSent) {
            // The login went out before the greeting and without its message line.
            sendLoginMessage();
        }
    }
}

void ConnectionSequence::sendLoginMessage() {
    m.state.SendText = loginMessage();
    m.link.sendLine(m.state.SendText);
    m_loginSent = true;
    if (m.link.connected()) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginSent);
    }
}

void ConnectionSequence::step3() {
    m.link.receive();
    LineFramer& input = m.link.input();
    // A keep-alive alone is no answer: the info line stays as it is.
    if (input.lines().size() == 1 && withoutLineEnd(input.frontLine()) == " ") {
        input.takeLine();
        return;
    }
    takeLateGreeting();
    if (m_loginSent && m.link.connected()) {
        // A login that went out before the connect completed is on its way now.
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginSent);
    }
    // A refusal stays where it is: the receive loop reports it after the sequence.
    m.held.run([&] { m.dispatcher.dispatchUntil(input, isPositiveOrRefusal); });
    if (input.hasLine() && startsWith(input.frontLine(), "101")) {
        m_loginRefused = true;
    }
    if (input.hasLine() && isPositiveAnswer(input.frontLine())) {
        m.state.ReceivedText = input.takeLine();
        m.controls.lbA1->addEntry("100");
        showInfo("Verbindung zu FUNKWART OK");
        m.state.ServerConfirmed = 1;
    }
    showInfo(m.state.ServerConfirmed == 1 ? " Login OK" : " Login nicht OK");
}

bool ConnectionSequence::step4() {
    // A server that answers late still has its greeting taken here.
    m.link.receive();
    takeLateGreeting();
    // A connect still under way when the sequence decides has failed, whatever came before.
    if (m.state.ServerConfirmed == 1 && m.link.connected()) {
        showInfo("Verbindung zu FUNKWORT hergestellt");
        disableTimer(m.controls.tmrNeustart);
        if (m.state.MinimizedFlag == 1) {
            m.controls.showMinimized();
        }
        m.state.ConnectStep = 0;
        m_failedAttempts = 0;
        m_loggedIn = true;
        // The greeting confirms the connection; a refused login is still refused, and is
        // sent again by the supervision.
        if (m_loginRefused) {
            m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
        } else {
            m_phase.set(ConnectionPhase::Connected, PhaseReason::LoginAccepted);
        }
        if (m_outageSince) {
            const std::int64_t seconds = m.clock.steadySeconds() - *m_outageSince;
            m_outageSince.reset();
            const Stamp now = m.clock.now();
            logLine(now.date + " " + now.time +
                    " - Verbindung zu FUNKWART wieder hergestellt nach " + std::to_string(seconds) +
                    " s");
        }
        return true;
    }
    return failedConclusion(kNoConnection + m.controls.edIP->text(), failureReason());
}

PhaseReason ConnectionSequence::failureReason() const {
    if (m_loginRefused) {
        return PhaseReason::LoginRefused;
    }
    if (m.link.socketOpen() && !m.link.connected() && m.link.hasEnded()) {
        return PhaseReason::Refused;
    }
    return PhaseReason::NoAnswer;
}

bool ConnectionSequence::failedConclusion(const std::string& reason, PhaseReason why) {
    showInfo(reason);
    disableTimer(m.controls.tmrNeustart);
    bool end = false;
    if (!m_unattended) {
        end = m.dialogs.askYesNo(
            "INFO", fromCp1252(kNoConnection + m.controls.edIP->text() + "\rProgramm beenden?"));
    }
    disconnectQuietly();
    if (end) {
        m_phase.set(ConnectionPhase::Stopped, PhaseReason::ProgramEnd);
        m.endProgram();
        return false;
    }
    if (!m_stopped) {
        scheduleRetry(reason, why);
    } else {
        m_phase.set(ConnectionPhase::Stopped, PhaseReason::ManualDisconnect);
    }
    return true;
}

void ConnectionSequence::disconnectQuietly() {
    m.controls.cmdConnect->setEnabled(true);
    // While attempts go on, Disconnect is how the user stops them.
    m.controls.cmdDisconnect->setEnabled(!m_stopped);
    disableTimer(m.controls.tmrRead);
    disableTimer(m.controls.tmrOK);
    // What the server sent before the client lets go of the connection is still shown.
    for (int i = 0; i < kDrainReceives && m.link.receive() == ReceiveStatus::Data; ++i) {
    }
    m.held.run([this] { m.dispatcher.dispatchPending(m.link.input()); });
    m.link.resetLibrary();
    // A confirmation belonged to the connection just closed; it must not restart reception.
    m.state.ServerConfirmed = 0;
}

void ConnectionSequence::scheduleRetry(const std::string& reason, PhaseReason why) {
    if (!m_ending) {
        m_phase.set(ConnectionPhase::WaitingToRetry, why);
    }
    const int seconds = retryDelaySeconds(m_failedAttempts++);
    m_retry.start(std::max(1, seconds * 1000 / m_timerDivisor));
    showInfo(reason + " - neuer Versuch in " + std::to_string(seconds) + " s");
}

void ConnectionSequence::connectionLost(PhaseReason reason) {
    disableTimer(m.controls.tmrNeustart);
    if (m_loggedIn) {
        m_loggedIn = false;
        m_outageSince = m.clock.steadySeconds();
        const Stamp now = m.clock.now();
        logLine(now.date + " " + now.time + " - Verbindung zu FUNKWART unterbrochen");
    }
    m_stopped = false;
    disconnectQuietly();
    scheduleRetry("Verbindung zu FUNKWART unterbrochen", reason);
}

void ConnectionSequence::stop() {
    m_ending = true;
    m_stopped = true;
    m_retry.stop();
    disableTimer(m.controls.tmrNeustart);
    m_phase.set(ConnectionPhase::Stopped, PhaseReason::ProgramEnd);
}

void ConnectionSequence::serverAnswered(bool positive) {
    m.state.ServerConfirmed = positive ? 1 : 0;
    // Within the steps the sequence decides itself; a stopped or failed one stays so.
    if (m.state.ConnectStep != 0) {
        return;
    }
    if (!positive && m_phase.phase() == ConnectionPhase::Connected) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
    } else if (positive && m_phase.phase() == ConnectionPhase::LoggingIn && m_loggedIn) {
        m_phase.set(ConnectionPhase::Connected, PhaseReason::LoginAccepted);
    }
}

void ConnectionSequence::testAnswered(bool positive) {
    m.state.ServerConfirmed = positive ? 1 : 0;
    if (!positive && m.state.ConnectStep == 0 && m_phase.phase() == ConnectionPhase::Connected) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
    }
}

void ConnectionSequence::closingRule() {
    if (m.state.ConnectStep > 10) {
        showInfo(w1252("Verbindung nicht möglich"));
        m.state.OutputLine = w1252("  Verbindung nicht möglich, Abbruch!");
        m.held.run([this] { m.output.AppendToLog(); });
        disableTimer(m.controls.tmrNeustart);
        disableTimer(m.controls.tmrOK);
        disableTimer(m.controls.tmrRead);
        // Giving up for good would lose every later alarm of a server that comes back.
        if (!m_stopped) {
            scheduleRetry(w1252("Verbindung nicht möglich"), PhaseReason::GaveUp);
        }
    }
    if (m.state.ServerConfirmed == 1) {
        enableTimer(m.controls.tmrRead);
        enableTimer(m.controls.tmrOK);
    }
}

void ConnectionSequence::buildLoginFields() {
    m.state.UserName = encodeLoginField(m.controls.edUser->text());
    m.state.Password = encodeLoginField(m.controls.edPasswort->text());
}

std::string ConnectionSequence::loginMessage() const {
    return "220:" + m.state.UserName + ":" + m.state.Password + ":" + m.state.MessageLine;
}

void ConnectionSequence::SendLogin() {
    enableTimer(m.controls.tmrRead);
    buildLoginFields();
    m.state.SendText = loginMessage();
    m.link.sendLine(m.state.SendText);
}

void ConnectionSequence::cmdDisconnect_Click() {
    m_stopped = true;
    m_loggedIn = false;
    m_outageSince.reset();
    m_retry.stop();
    m_phase.set(ConnectionPhase::Stopped, PhaseReason::ManualDisconnect);
    m.controls.cmdConnect->setEnabled(true);
    m.controls.cmdDisconnect->setEnabled(false);
    disableTimer(m.controls.tmrRead);
    disableTimer(m.controls.tmrOK);
    const Stamp now = m.clock.now();
    const std::string text = "  Verbindung manuell beendet. " + now.date + " " + now.time;
    showInfo(text);
    logLine(text);
    m.controls.edEingabe->setText("");
    m.state.SendText.clear();
}

}  // namespace lw
