/*
 * Runs connecting, login, retries and the move between two servers as a state machine driven by
 * timers. connectBy() sets ConnectStep to 0 and starts tmrNeustart; its ticks then send the
 * request, take the greeting and send the login, read the login's answer, and decide. Success puts
 * ConnectStep back to 0, and only then do later answers move the phase. Failure goes through
 * failedConclusion(), which closes the link and arms m_retry. While the second server is in use,
 * m_back starts trial logins on the first, and switchBack() swaps a successful one in.
 */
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
// A trial of the first server has this long for its login, as the sequence's steps have.
constexpr int kTrialSeconds = 10;

}  // namespace

ConnectionSequence::ConnectionSequence(ProgramState& state, ControlModel& controls,
                                       OutputPath& output, Dialogs& dialogs, const Clock& clock,
                                       ServerLink& link, MessageDispatcher& dispatcher,
                                       HeldFailure& held, std::function<void()> endProgram)
    : m_state(state),
      m_controls(controls),
      m_output(output),
      m_dialogs(dialogs),
      m_clock(clock),
      m_link(link),
      m_dispatcher(dispatcher),
      m_held(held),
      m_endProgram(std::move(endProgram)) {
    m_retry.setObjectName("tmrRetry");
    m_retry.setSingleShot(true);
    m_back.setObjectName("tmrBack");
    m_back.setSingleShot(true);
    QObject::connect(&m_back, &QTimer::timeout, [this] { tmrBack_Timer(); });
    QObject::connect(&m_trial, &TrialLogin::loggedIn, [this] { switchBack(); });
    QObject::connect(&m_trial, &TrialLogin::failed, [this] {
        if (m_loggedIn && m_choice.onSecond()) {
            // start() without an argument reuses the interval loggedInOn() set, so a failed trial
            // is followed by another full wait.
            m_back.start();
        }
    });
}

void ConnectionSequence::setSecondServer(std::optional<ServerAddress> second, int backMinutes) {
    // Changed together with m_choice: other methods dereference m_second without a check whenever
    // onSecond() is true.
    m_second = std::move(second);
    // Zero or a negative period becomes one minute. A wait already running keeps its old interval;
    // the new one applies from the next login on the second server.
    m_backMinutes = std::max(1, backMinutes);
    m_choice.setSecondAvailable(m_second.has_value());
}

// A valid port is shown as its number, so "05000" becomes "5000"; an invalid one is shown as
// typed, without the outer blanks.
std::string ConnectionSequence::firstServerText() const {
    const auto port = parsePortText(m_controls.edPort->text());
    return trimBlanks(m_controls.edIP->text()) + ":" +
           (port ? std::to_string(*port) : trimBlanks(m_controls.edPort->text()));
}

std::string ConnectionSequence::currentServer() const {
    return m_choice.onSecond() ? m_second->text : firstServerText();
}

std::string ConnectionSequence::shownServer() const {
    return m_choice.onSecond() ? m_second->text : m_controls.edIP->text();
}

void ConnectionSequence::serverChanged() {
    if (m_serverChanged) {
        m_serverChanged();
    }
}

void ConnectionSequence::showInfo(const std::string& text) {
    m_controls.lblInfo->setText(text);
}

void ConnectionSequence::logLine(const std::string& text) {
    m_state.OutputLine = text;
    m_held.run([this] { m_output.ShowOutputLine(); });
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

// Only arms the sequence: step 1 runs at the next tick of tmrNeustart. The retry and trial timers
// are stopped first so that neither starts another attempt on top of this one. Clearing m_stopped
// lets retries follow again after an earlier Disconnect.
void ConnectionSequence::connectBy(bool unattended, PhaseReason why) {
    m_unattended = unattended;
    m_stopped = false;
    m_retry.stop();
    stopTrials();
    m_state.ConnectStep = 0;
    m_phase.set(ConnectionPhase::Connecting, why);
    enableTimer(m_controls.tmrNeustart);
}

void ConnectionSequence::tmrNeustart_Timer() {
    ++m_state.ConnectStep;
    // Off while a step reads the socket itself, so that the awaited answer is not taken elsewhere.
    // closingRule() turns it on again at the end of the tick if ServerConfirmed is 1.
    disableTimer(m_controls.tmrRead);
    switch (m_state.ConnectStep) {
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
        // Ticks past step 4 only count; at 11 closingRule() gives up.
        default:
            break;
    }
    closingRule();
}

bool ConnectionSequence::step1() {
    const std::string ip = shownServer();
    showInfo("Warten - Verbindungsversuch zu Server " + ip);
    // Success must come from this sequence's own "100", not from an earlier connection.
    m_state.ServerConfirmed = 0;
    m_greeted = false;
    m_loginSent = false;
    m_loginRefused = false;
    m_link.resetLibrary();
    // tmrNeustart is left running, so the next tick goes on to step 2.
    if (!m_link.openSocket()) {
        return false;
    }
    const auto address = parseIpv4Address(ip);
    const auto port = parsePortText(m_controls.edPort->text());
    if (m_choice.onSecond()) {
        m_link.connectTo(m_second->address, m_second->port);
    } else if (address && *address != 0xFFFFFFFFu && port) {
        m_link.connectTo(*address, *port);
    } else {
        // With both fields invalid, the message names the IP address and the port's turn comes at
        // a later attempt.
        const std::string reason = !address || *address == 0xFFFFFFFFu
                                       ? w1252("Ungültige Server-IP \"") + trimBlanks(ip) +
                                             "\" - bitte IPv4-Adresse eintragen"
                                       : w1252("Ungültiger Port \"") +
                                             trimBlanks(m_controls.edPort->text()) +
                                             "\" - bitte Zahl von 1 bis 65535 eintragen";
        // Leaves the counter where a failed step 4 leaves it. It is not 0, so answers that still
        // come in do not move the phase.
        m_state.ConnectStep = 4;
        return failedConclusion(reason, PhaseReason::InvalidAddress);
    }
    m_controls.cmdDisconnect->setEnabled(true);
    m_controls.cmdConnect->setEnabled(false);
    showInfo("  Verbindung erfolgreich zu " + ip);
    // Sent without waiting for the connect to complete; whether it did is judged in the later
    // steps.
    m_state.SendText = "210";
    m_link.sendLine(m_state.SendText);
    return true;
}

// The login goes out even when no greeting has come yet. In that case m_greeted stays false, and
// step 3 or 4 takes the greeting and repeats the login.
void ConnectionSequence::step2() {
    m_link.receive();
    if (auto greeting = takeAwaitedAnswer(m_link.input(), m_dispatcher, m_held, isPositiveAnswer)) {
        takeGreeting(*greeting);
    }
    buildLoginFields();
    // Without a user name or password no login is sent and the sequence halts here. closingRule()
    // still starts reception if the greeting was taken.
    if (m_state.UserName.empty() || m_state.Password.empty()) {
        disableTimer(m_controls.tmrNeustart);
        return;
    }
    sendLoginMessage();
}

// The caller must have removed the greeting line from the input already, because the information
// block is read from what follows it.
void ConnectionSequence::takeGreeting(const std::string& line) {
    m_greeted = true;
    m_state.ReceivedText = line;
    m_controls.lbA1->addEntry(blankControls(mid(withoutLineEnd(m_state.ReceivedText), 5, 21)));
    showInfo("Verbindung zu FUNKWART OK");
    m_state.ServerConfirmed = 1;
    m_dispatcher.takeInformationBlock(m_link.input());
}

// Greeting and login answer both begin with "100", so only m_greeted tells them apart. If step 2
// found nothing, the first "100" in step 3 is the greeting and the next one answers the login;
// without this call the greeting would pass for an accepted login. Once greeted, the early return
// leaves a "100" for the caller.
void ConnectionSequence::takeLateGreeting() {
    if (m_greeted) {
        return;
    }
    if (auto greeting = takeAwaitedAnswer(m_link.input(), m_dispatcher, m_held, isPositiveAnswer)) {
        takeGreeting(*greeting);
        if (m_loginSent) {
            // The login went out before the greeting and without its message line.
            sendLoginMessage();
        }
    }
}

// Uses the user name and password that step 2 put into m_state, so buildLoginFields() must have
// run before.
void ConnectionSequence::sendLoginMessage() {
    m_state.SendText = loginMessage();
    m_link.sendLine(m_state.SendText);
    m_loginSent = true;
    // While the connect is still under way the phase stays at Connecting; step 3 moves it on once
    // the link stands.
    if (m_link.connected()) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginSent);
    }
}

void ConnectionSequence::step3() {
    m_link.receive();
    LineFramer& input = m_link.input();
    // A keep-alive alone is no answer: the info line stays as it is.
    if (input.lines().size() == 1 && withoutLineEnd(input.frontLine()) == " ") {
        input.takeLine();
        return;
    }
    // Has to come before the search for the login's answer, which would otherwise stop at the
    // greeting's "100".
    takeLateGreeting();
    if (m_loginSent && m_link.connected()) {
        // A login that went out before the connect completed is on its way now.
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginSent);
    }
    // A refusal stays where it is: the receive loop reports it after the sequence.
    m_held.run([&] { m_dispatcher.dispatchUntil(input, isPositiveOrRefusal); });
    if (input.hasLine() && startsWith(input.frontLine(), "101")) {
        m_loginRefused = true;
    }
    if (input.hasLine() && isPositiveAnswer(input.frontLine())) {
        m_state.ReceivedText = input.takeLine();
        m_controls.lbA1->addEntry("100");
        showInfo("Verbindung zu FUNKWART OK");
        m_state.ServerConfirmed = 1;
    }
    showInfo(m_state.ServerConfirmed == 1 ? " Login OK" : " Login nicht OK");
}

bool ConnectionSequence::step4() {
    // A server that answers late still has its greeting taken here.
    m_link.receive();
    takeLateGreeting();
    // A connect still under way when the sequence decides has failed, whatever came before.
    if (m_state.ServerConfirmed == 1 && m_link.connected()) {
        showInfo("Verbindung zu FUNKWORT hergestellt");
        disableTimer(m_controls.tmrNeustart);
        if (m_state.MinimizedFlag == 1) {
            m_controls.showMinimized();
        }
        // From here on serverAnswered() and testAnswered() may change the phase; both leave it
        // alone while the step is not 0.
        m_state.ConnectStep = 0;
        m_failedAttempts = 0;
        // Set even after a refused login: the connection itself stands and can be lost, and
        // serverAnswered() needs the flag to raise LoggingIn to Connected on a later "100".
        m_loggedIn = true;
        // The greeting confirms the connection; a refused login is still refused, and is
        // sent again by the supervision.
        if (m_loginRefused) {
            m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
        } else {
            m_phase.set(ConnectionPhase::Connected, PhaseReason::LoginAccepted);
        }
        // Failed attempts in between leave m_outageSince alone, so the figure covers the whole
        // outage: lost at steady second 1000 and back at 1042 logs 42 s.
        if (m_outageSince) {
            const std::int64_t seconds = m_clock.steadySeconds() - *m_outageSince;
            m_outageSince.reset();
            const Stamp now = m_clock.now();
            logLine(now.date + " " + now.time +
                    " - Verbindung zu FUNKWART wieder hergestellt nach " + std::to_string(seconds) +
                    " s");
        }
        m_choice.loggedIn();
        loggedInOn(m_choice.onSecond());
        return true;
    }
    return failedConclusion(kNoConnection + shownServer(), failureReason());
}

// Must run before disconnectQuietly() resets the link, since it reads the socket's state; step 4
// ensures this by passing the result as an argument. A refused login outranks the socket's state.
// An open socket that ended without being connected means the connect failed; the rest, a missing
// socket included, counts as no answer.
PhaseReason ConnectionSequence::failureReason() const {
    if (m_loginRefused) {
        return PhaseReason::LoginRefused;
    }
    if (m_link.socketOpen() && !m_link.connected() && m_link.hasEnded()) {
        return PhaseReason::Refused;
    }
    return PhaseReason::NoAnswer;
}

bool ConnectionSequence::failedConclusion(const std::string& reason, PhaseReason why) {
    showInfo(reason);
    // Stopped before the question is asked, so that no further step can run while it is open.
    disableTimer(m_controls.tmrNeustart);
    bool end = false;
    if (!m_unattended) {
        end = m_dialogs.askYesNo("INFO",
                                 fromCp1252(kNoConnection + shownServer() + "\rProgramm beenden?"));
    }
    disconnectQuietly();
    if (end) {
        m_phase.set(ConnectionPhase::Stopped, PhaseReason::ProgramEnd);
        m_endProgram();
        return false;
    }
    // connectBy() cleared m_stopped, so it is true here only if Disconnect or stop() came during
    // the attempt; that wins over a retry. The reason text was built before attemptFailed() may
    // change servers, so it names the one that failed.
    if (!m_stopped) {
        attemptFailed();
        scheduleRetry(reason, why);
    } else {
        m_phase.set(ConnectionPhase::Stopped, PhaseReason::ManualDisconnect);
    }
    return true;
}

void ConnectionSequence::disconnectQuietly() {
    m_controls.cmdConnect->setEnabled(true);
    // While attempts go on, Disconnect is how the user stops them.
    m_controls.cmdDisconnect->setEnabled(!m_stopped);
    disableTimer(m_controls.tmrRead);
    disableTimer(m_controls.tmrOK);
    // What the server sent before the client lets go of the connection is still shown.
    for (int i = 0; i < kDrainReceives && m_link.receive() == ReceiveStatus::Data; ++i) {
    }
    m_held.run([this] { m_dispatcher.dispatchPending(m_link.input()); });
    m_link.resetLibrary();
    // A confirmation belonged to the connection just closed; it must not restart reception.
    m_state.ServerConfirmed = 0;
}

void ConnectionSequence::scheduleRetry(const std::string& reason, PhaseReason why) {
    if (!m_ending) {
        m_phase.set(ConnectionPhase::WaitingToRetry, why);
    }
    // The count is raised after use, so the first retry takes the delay for 0 failures. With a
    // divisor of 10 a 5 s delay runs for 500 ms, and a quotient of 0 is raised to 1 ms. The info
    // line shows the undivided seconds.
    const int seconds = retryDelaySeconds(m_failedAttempts++);
    m_retry.start(std::max(1, seconds * 1000 / m_timerDivisor));
    showInfo(reason + " - neuer Versuch in " + std::to_string(seconds) + " s");
}

// Both callers run this before scheduleRetry(), because it may reset m_failedAttempts, from which
// the delay is taken. connectionLost() does not call it: losing a standing connection is not a
// failed attempt.
void ConnectionSequence::attemptFailed() {
    if (!m_choice.attemptFailed()) {
        return;
    }
    // The other server gets its first try soon; alternating, the delays go on growing.
    if (!m_choice.alternating()) {
        m_failedAttempts = 0;
    }
    serverChanged();
}

void ConnectionSequence::loggedInOn(bool second) {
    // Comes before the early return below, because every connect stops m_back: a renewed login on
    // the second server logs nothing but must start the wait again. Five minutes at divisor 1 are
    // 300000 ms.
    if (second) {
        m_back.start(std::max(1, m_backMinutes * 60'000 / m_timerDivisor));
    }
    // m_lastLoginOnSecond starts as false, so a first login on the first server writes no line.
    if (second == m_lastLoginOnSecond) {
        return;
    }
    m_lastLoginOnSecond = second;
    const Stamp now = m_clock.now();
    logLine(now.date + " " + now.time +
            (second ? " - Verbindung zum Ersatzserver " + m_second->text
                    : w1252(" - Zurück zum ersten Server ") + firstServerText()));
}

void ConnectionSequence::stopTrials() {
    m_back.stop();
    m_trial.cancel();
}

void ConnectionSequence::tmrBack_Timer() {
    m_back.stop();  // the next wait starts when this trial has failed
    // A trial makes sense only beside a finished login on the second server; during a sequence the
    // step is not 0 and the trial is dropped.
    if (!m_loggedIn || !m_choice.onSecond() || m_state.ConnectStep != 0) {
        return;
    }
    const auto address = parseIpv4Address(m_controls.edIP->text());
    const auto port = parsePortText(m_controls.edPort->text());
    if (!address || *address == 0xFFFFFFFFu || !port) {
        m_back.start();  // the field may be corrected meanwhile
        return;
    }
    // The trial has its own connection, so alarms go on arriving over m_link meanwhile. Its
    // success leads to switchBack(), its failure to another wait. The login fields are read now,
    // so edits made since the last login count.
    m_trial.start(ServerAddress{*address, *port, firstServerText()},
                  encodeLoginField(m_controls.edUser->text()),
                  encodeLoginField(m_controls.edPasswort->text()),
                  std::max(1, kTrialSeconds * 1000 / m_timerDivisor));
}

void ConnectionSequence::switchBack() {
    // Checked again because the connection may have been lost or ended while the trial ran; its
    // result is then discarded.
    if (!m_loggedIn || !m_choice.onSecond() || m_state.ConnectStep != 0) {
        m_trial.cancel();
        return;
    }
    // Everything the second server sent up to now is shown before its connection goes.
    for (int i = 0; i < kDrainReceives && m_link.receive() == ReceiveStatus::Data; ++i) {
    }
    m_held.run([this] { m_dispatcher.dispatchPending(m_link.input()); });
    // The old connection's lines were dispatched above, before the link changes hands. The trial's
    // greeting and message line are taken over next, before cancel() ends it.
    m_link.takeOver(m_trial.link());
    for (const std::string& entry : m_trial.greetingEntries()) {
        m_controls.lbA1->addEntry(entry);
    }
    if (!m_trial.messageLine().empty()) {
        m_state.MessageLine = m_trial.messageLine();
    }
    m_trial.cancel();
    m_choice.backToFirst();
    m_failedAttempts = 0;
    // The trial's login stands in for a sequence of its own: ConnectStep stays 0, and the
    // reception timers are left as they are.
    m_state.ServerConfirmed = 1;
    m_phase.set(ConnectionPhase::Connected, PhaseReason::LoginAccepted);
    showInfo("Verbindung zu FUNKWORT hergestellt");
    // Writes the line about the return, since the last login was on the second server, and does
    // not start m_back. The listener is told last, when onSecondServer() is already false.
    loggedInOn(false);
    serverChanged();
}

void ConnectionSequence::connectionLost(PhaseReason reason) {
    disableTimer(m_controls.tmrNeustart);
    stopTrials();
    // Cleared at the first report, so a further one in the same outage neither logs again nor
    // moves the start of the outage.
    if (m_loggedIn) {
        m_loggedIn = false;
        m_outageSince = m_clock.steadySeconds();
        const Stamp now = m_clock.now();
        logLine(now.date + " " + now.time + " - Verbindung zu FUNKWART unterbrochen");
    }
    // Has to precede disconnectQuietly(), which leaves the Disconnect button enabled only while
    // m_stopped is false.
    m_stopped = false;
    disconnectQuietly();
    scheduleRetry("Verbindung zu FUNKWART unterbrochen", reason);
}

void ConnectionSequence::stop() {
    // Never cleared again: it keeps scheduleRetry() from replacing the Stopped phase.
    m_ending = true;
    m_stopped = true;
    m_retry.stop();
    stopTrials();
    disableTimer(m_controls.tmrNeustart);
    m_phase.set(ConnectionPhase::Stopped, PhaseReason::ProgramEnd);
}

void ConnectionSequence::serverAnswered(bool positive) {
    m_state.ServerConfirmed = positive ? 1 : 0;
    // Within the steps the sequence decides itself; a stopped or failed one stays so.
    if (m_state.ConnectStep != 0) {
        return;
    }
    // A "101" on a standing connection takes the phase from Connected to LoggingIn; a "100" after
    // the repeated login takes it back. In other phases only ServerConfirmed follows the answer.
    if (!positive && m_phase.phase() == ConnectionPhase::Connected) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
    } else if (positive && m_phase.phase() == ConnectionPhase::LoggingIn && m_loggedIn) {
        m_phase.set(ConnectionPhase::Connected, PhaseReason::LoginAccepted);
    }
}

void ConnectionSequence::testAnswered(bool positive) {
    m_state.ServerConfirmed = positive ? 1 : 0;
    if (!positive && m_state.ConnectStep == 0 && m_phase.phase() == ConnectionPhase::Connected) {
        m_phase.set(ConnectionPhase::LoggingIn, PhaseReason::LoginRefused);
    }
}

void ConnectionSequence::closingRule() {
    if (m_state.ConnectStep > 10) {
        showInfo(w1252("Verbindung nicht möglich"));
        m_state.OutputLine = w1252("  Verbindung nicht möglich, Abbruch!");
        m_held.run([this] { m_output.AppendToLog(); });
        disableTimer(m_controls.tmrNeustart);
        disableTimer(m_controls.tmrOK);
        disableTimer(m_controls.tmrRead);
        // Giving up for good would lose every later alarm of a server that comes back.
        if (!m_stopped) {
            attemptFailed();
            scheduleRetry(w1252("Verbindung nicht möglich"), PhaseReason::GaveUp);
        }
    }
    // After a failure disconnectQuietly() has set ServerConfirmed to 0, so reception stays off.
    // Otherwise it starts as soon as the greeting is in, even before step 4.
    if (m_state.ServerConfirmed == 1) {
        enableTimer(m_controls.tmrRead);
        enableTimer(m_controls.tmrOK);
    }
}

void ConnectionSequence::buildLoginFields() {
    m_state.UserName = encodeLoginField(m_controls.edUser->text());
    m_state.Password = encodeLoginField(m_controls.edPasswort->text());
}

// An empty MessageLine leaves the message ending in a colon, so the field count stays the same.
std::string ConnectionSequence::loginMessage() const {
    return "220:" + m_state.UserName + ":" + m_state.Password + ":" + m_state.MessageLine;
}

// The login outside the sequence: unlike sendLoginMessage() it leaves the phase and m_loginSent
// alone. tmrRead is turned on so that the answer is read, and the fields are encoded afresh
// because they may have been edited.
void ConnectionSequence::SendLogin() {
    enableTimer(m_controls.tmrRead);
    buildLoginFields();
    m_state.SendText = loginMessage();
    m_link.sendLine(m_state.SendText);
}

void ConnectionSequence::cmdDisconnect_Click() {
    m_stopped = true;
    // A wanted end is no outage: with both cleared, connectionLost() logs no interruption and the
    // next login reports no outage time.
    m_loggedIn = false;
    m_outageSince.reset();
    m_retry.stop();
    stopTrials();
    m_phase.set(ConnectionPhase::Stopped, PhaseReason::ManualDisconnect);
    m_controls.cmdConnect->setEnabled(true);
    m_controls.cmdDisconnect->setEnabled(false);
    disableTimer(m_controls.tmrRead);
    disableTimer(m_controls.tmrOK);
    const Stamp now = m_clock.now();
    const std::string text = "  Verbindung manuell beendet. " + now.date + " " + now.time;
    showInfo(text);
    logLine(text);
    m_controls.edEingabe->setText("");
    m_state.SendText.clear();
}

}  // namespace lw
