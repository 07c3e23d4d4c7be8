#pragma once
// Connect, login and disconnect: one step per tick of tmrNeustart, so the window stays
// responsive and the server has a second to answer each request. A failed or lost connection
// is tried again by itself (tmrRetry) until the user clicks Disconnect or closes the window.
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>

#include <functional>
#include "alarms/message_dispatcher.h"
#include "connection/connection_phase.h"
#include "connection/server_address.h"
#include "connection/server_choice.h"
#include "connection/server_link.h"
#include "connection/trial_login.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/dialogs.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class ConnectionSequence {
  public:
    explicit ConnectionSequence(ProgramState& state, ControlModel& controls, OutputPath& output,
                                Dialogs& dialogs, const Clock& clock, ServerLink& link,
                                MessageDispatcher& dispatcher, HeldFailure& held,
                                std::function<void()> endProgram);

    // The user's click: a failed sequence asks whether to end the program.
    void cmdConnect_Click();
    // Autostart, the supervision and the retries: nobody may be there to answer a question,
    // so a failed sequence says so in the info line and tries again later.
    void connectUnattended();
    void tmrNeustart_Timer();
    void SendLogin();
    // The user's Disconnect: logged as a manual end; no further attempts until a connect.
    void cmdDisconnect_Click();

    // The connection broke, the server closed it, or the supervision found it gone: logged
    // once per outage, the socket is closed and the next attempt follows after a short delay.
    void connectionLost(PhaseReason reason = PhaseReason::ConnectionLost);
    // The program ends: no further attempt.
    void stop();
    // The server's "100" (positive) or "101" as the receive loop dispatches it: the mirror
    // ServerConfirmed follows, and the phase of a connection past its sequence with it.
    void serverAnswered(bool positive);
    // The answer to the supervision's test: a refusal means the login is sent again, but a
    // positive one does not yet say the login stands.
    void testAnswered(bool positive);

    ConnectionPhase phase() const { return m_phase.phase(); }
    // Emits changed(phase, reason) at every change of the phase.
    ConnectionPhaseState& phaseState() { return m_phase; }
    // The delay before the next unattended attempt has passed.
    void tmrRetry_Timer();
    QTimer* tmrRetry() { return &m_retry; }

    // Divides the retry delays and the trials of the first server like the three timers'
    // intervals, for tests and diagnosis.
    void setTimerDivisor(int divisor) { m_timerDivisor = divisor; }

    // [Verbindung] Ersatzserver and ZurueckMin: three failed attempts in a row move to the
    // second server (nullopt: there is none); while logged in there, the first is tried every
    // backMinutes on a connection of its own, which becomes the link once it has logged in.
    void setSecondServer(std::optional<ServerAddress> second, int backMinutes);
    // "a.b.c.d:port" of the server the client is connected or connecting to, and whether that
    // is the second.
    std::string currentServer() const;
    bool onSecondServer() const { return m_choice.onSecond(); }
    // Called whenever onSecondServer() changes.
    void setServerListener(std::function<void()> changed) { m_serverChanged = std::move(changed); }
    // The wait between trials of the first server while on the second.
    QTimer* tmrBack() { return &m_back; }
    // The trial's interval passed: a trial connection to the first server.
    void tmrBack_Timer();

  private:
    // Each false: the tick ends at once (no socket could be made, or the program is ending).
    bool step1();
    void step2();
    void step3();
    bool step4();
    void closingRule();
    // The greeting of this connection, with its information lines.
    void takeGreeting(const std::string& line);
    // A greeting that came after step 2: taken, and the login sent again with its message line.
    void takeLateGreeting();
    void sendLoginMessage();
    // The failed conclusion: the no-connection question when the user started the sequence,
    // then the client's own disconnect and the next attempt; false when the user chose to end
    // the program.
    bool failedConclusion(const std::string& reason, PhaseReason why);
    // Buttons and timers as after a disconnect, and the socket closed; nothing is logged.
    void disconnectQuietly();
    void scheduleRetry(const std::string& reason, PhaseReason why);
    void connectBy(bool unattended, PhaseReason why);
    // Why step 4 found no logged-in connection.
    PhaseReason failureReason() const;
    // ShowOutputLine of text; a log failure is held so that the path goes on.
    void logLine(const std::string& text);
    void buildLoginFields();
    void showInfo(const std::string& text);
    std::string loginMessage() const;
    // The first server's address fields as the user typed them, "ip:port".
    std::string firstServerText() const;
    // What the info line and the no-connection message name: the first server's IP field, or
    // the second server.
    std::string shownServer() const;
    // Counts a failed attempt; the next one may go to the other server.
    void attemptFailed();
    // A login on a server other than the one before: one line in AW.dat.
    void loggedInOn(bool second);
    void stopTrials();
    // The trial logged in: its connection becomes the link, the second one is let go after
    // what it had sent is dispatched.
    void switchBack();
    void serverChanged();

    ProgramState& m_state;
    ControlModel& m_controls;
    OutputPath& m_output;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    ServerLink& m_link;
    MessageDispatcher& m_dispatcher;
    HeldFailure& m_held;
    std::function<void()> m_endProgram;
    ConnectionPhaseState m_phase;
    QTimer m_retry;
    int m_timerDivisor = 1;
    int m_failedAttempts = 0;
    bool m_unattended = false;
    bool m_stopped = false;  // the user clicked Disconnect
    bool m_ending = false;   // the program ends: the phase stays Stopped
    bool m_greeted = false;  // this sequence has its greeting
    bool m_loginSent = false;
    bool m_loginRefused = false;                // this sequence's login was answered with "101"
    bool m_loggedIn = false;                    // a sequence succeeded and no loss was found since
    std::optional<std::int64_t> m_outageSince;  // steady seconds of the "unterbrochen" line
    std::optional<ServerAddress> m_second;
    int m_backMinutes = 5;
    ServerChoice m_choice;
    bool m_lastLoginOnSecond = false;  // where the last successful login was
    TrialLogin m_trial;
    QTimer m_back;
    std::function<void()> m_serverChanged;
};

}  // namespace lw
