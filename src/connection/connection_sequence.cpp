#include "connection/connection_sequence.h"

#include <algorithm>

#include "alarms/information_lines.h"
#include "connection/address_text.h"
#include "connection/awaited_answer.h"
#include "connection/login_encoding.h"
#include "connection/retry_delay.h"
#include "core/text.h"
#include "ui/cp1252.h"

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
    MainWindow::setCaption(m.window.lblInfo, text);
}

void ConnectionSequence::logLine(const std::string& text) {
    m.state.OutputLine = text;
    m.held.run([this] { m.output.ShowOutputLine(); });
}

void ConnectionSequence::cmdConnect_Click() {
    connectBy(false);
}

void ConnectionSequence::connectUnattended() {
    connectBy(true);
}

void ConnectionSequence::tmrRetry_Timer() {
    connectUnattended();
}

void ConnectionSequence::connectBy(bool unattended) {
    m_unattended = unattended;
    m_stopped = false;
    m_retry.stop();
    m.state.ConnectStep = 0;
    enableTimer(m.window.tmrNeustart);
}

void ConnectionSequence::tmrNeustart_Timer() {
    ++m.state.ConnectStep;
    disableTimer(m.window.tmrRead);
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
    const std::string ip = MainWindow::text(m.window.edIP);
    showInfo("Warten - Verbindungsversuch zu Server " + ip);
    // Success must come from this sequence's own "100", not from an earlier connection.
    m.state.ServerConfirmed = 0;
    m_greeted = false;
    m_loginSent = false;
    m.link.resetLibrary();
    if (!m.link.openSocket()) {
        return false;
    }
    const auto address = parseIpv4Address(ip);
    const auto port = parsePortText(MainWindow::text(m.window.edPort));
    if (!address || *address == 0xFFFFFFFFu || !port) {
        const std::string reason = !address || *address == 0xFFFFFFFFu
                                       ? w1252("Ungültige Server-IP \"") + trimBlanks(ip) +
                                             "\" - bitte IPv4-Adresse eintragen"
                                       : w1252("Ungültiger Port \"") +
                                             trimBlanks(MainWindow::text(m.window.edPort)) +
                                             "\" - bitte Zahl von 1 bis 65535 eintragen";
        m.state.ConnectStep = 4;
        return failedConclusion(reason);
    }
    m.link.connectTo(*address, *port);
    m.window.cmdDisconnect->setEnabled(true);
    m.window.cmdConnect->setEnabled(false);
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
        disableTimer(m.window.tmrNeustart);
        return;
    }
    sendLoginMessage();
}

void ConnectionSequence::takeGreeting(const std::string& line) {
    m_greeted = true;
    m.state.ReceivedText = line;
    m.window.lbA1->addEntry(blankControls(mid(withoutLineEnd(m.state.ReceivedText), 5, 21)));
    showInfo("Verbindung zu FUNKWART OK");
    m.state.ServerConfirmed = 1;
    const InformationBlock info = takeInformationLines(m.link.input());
    for (const std::string& entry : info.entries) {
        m.window.lbA1->addEntry(entry);
    }
    if (info.messageLine) {
        m.state.MessageLine = *info.messageLine;
    }
    if (info.ran) {
        m.window.lbA1->selectEntry(m.window.lbA1->entryCount() - 1);
    }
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
    // A refusal stays where it is: the receive loop reports it after the sequence.
    m.held.run([&] { m.dispatcher.dispatchUntil(input, isPositiveOrRefusal); });
    if (input.hasLine() && isPositiveAnswer(input.frontLine())) {
        m.state.ReceivedText = input.takeLine();
        m.window.lbA1->addEntry("100");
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
        disableTimer(m.window.tmrNeustart);
        if (m.state.MinimizedFlag == 1) {
            m.window.showMinimized();
        }
        m.state.ConnectStep = 0;
        m_failedAttempts = 0;
        m_loggedIn = true;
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
    return failedConclusion(kNoConnection + MainWindow::text(m.window.edIP));
}

bool ConnectionSequence::failedConclusion(const std::string& reason) {
    showInfo(reason);
    disableTimer(m.window.tmrNeustart);
    bool end = false;
    if (!m_unattended) {
        end = m.dialogs.askYesNo(
            "INFO",
            fromCp1252(kNoConnection + MainWindow::text(m.window.edIP) + "\rProgramm beenden?"));
    }
    disconnectQuietly();
    if (end) {
        m.endProgram();
        return false;
    }
    if (!m_stopped) {
        scheduleRetry(reason);
    }
    return true;
}

void ConnectionSequence::disconnectQuietly() {
    m.window.cmdConnect->setEnabled(true);
    // While attempts go on, Disconnect is how the user stops them.
    m.window.cmdDisconnect->setEnabled(!m_stopped);
    disableTimer(m.window.tmrRead);
    disableTimer(m.window.tmrOK);
    // What the server sent before the client lets go of the connection is still shown.
    for (int i = 0; i < kDrainReceives && m.link.receive() == ReceiveStatus::Data; ++i) {
    }
    m.held.run([this] { m.dispatcher.dispatchPending(m.link.input()); });
    m.link.resetLibrary();
    // A confirmation belonged to the connection just closed; it must not restart reception.
    m.state.ServerConfirmed = 0;
}

void ConnectionSequence::scheduleRetry(const std::string& reason) {
    const int seconds = retryDelaySeconds(m_failedAttempts++);
    m_retry.start(std::max(1, seconds * 1000 / m_timerDivisor));
    showInfo(reason + " - neuer Versuch in " + std::to_string(seconds) + " s");
}

void ConnectionSequence::connectionLost() {
    disableTimer(m.window.tmrNeustart);
    if (m_loggedIn) {
        m_loggedIn = false;
        m_outageSince = m.clock.steadySeconds();
        const Stamp now = m.clock.now();
        logLine(now.date + " " + now.time + " - Verbindung zu FUNKWART unterbrochen");
    }
    m_stopped = false;
    disconnectQuietly();
    scheduleRetry("Verbindung zu FUNKWART unterbrochen");
}

void ConnectionSequence::closingRule() {
    if (m.state.ConnectStep > 10) {
        showInfo(w1252("Verbindung nicht möglich"));
        m.state.OutputLine = w1252("  Verbindung nicht möglich, Abbruch!");
        m.held.run([this] { m.output.AppendToLog(); });
        disableTimer(m.window.tmrNeustart);
        disableTimer(m.window.tmrOK);
        disableTimer(m.window.tmrRead);
        // Giving up for good would lose every later alarm of a server that comes back.
        if (!m_stopped) {
            scheduleRetry(w1252("Verbindung nicht möglich"));
        }
    }
    if (m.state.ServerConfirmed == 1) {
        enableTimer(m.window.tmrRead);
        enableTimer(m.window.tmrOK);
    }
}

void ConnectionSequence::buildLoginFields() {
    m.state.UserName = encodeLoginField(MainWindow::text(m.window.edUser));
    m.state.Password = encodeLoginField(MainWindow::text(m.window.edPasswort));
}

std::string ConnectionSequence::loginMessage() const {
    return "220:" + m.state.UserName + ":" + m.state.Password + ":" + m.state.MessageLine;
}

void ConnectionSequence::SendLogin() {
    enableTimer(m.window.tmrRead);
    buildLoginFields();
    m.state.SendText = loginMessage();
    m.link.sendLine(m.state.SendText);
}

void ConnectionSequence::cmdDisconnect_Click() {
    m_stopped = true;
    m_loggedIn = false;
    m_outageSince.reset();
    m_retry.stop();
    m.window.cmdConnect->setEnabled(true);
    m.window.cmdDisconnect->setEnabled(false);
    disableTimer(m.window.tmrRead);
    disableTimer(m.window.tmrOK);
    const Stamp now = m.clock.now();
    const std::string text = "  Verbindung manuell beendet. " + now.date + " " + now.time;
    showInfo(text);
    logLine(text);
    MainWindow::setText(m.window.edEingabe, "");
    m.state.SendText.clear();
}

}  // namespace lw
