// The connection's phase through every way a connection comes about, fails, is lost, retried
// and ended: the phases the sequence signals, in order, each with its reason. The tray takes
// its colour from the phase at the moment it changes.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <vector>

#include "../support/client_fixture.h"

namespace lw {
namespace {

// Phase and reason are compared together, so a right phase reached for the wrong reason fails too.
// PrintTo makes a failed comparison readable in words.
struct Change {
    ConnectionPhase phase;
    PhaseReason reason;
    bool operator==(const Change&) const = default;
    friend void PrintTo(const Change& c, std::ostream* os) {
        *os << phaseName(c.phase) << " (" << reasonName(c.reason) << ")";
    }
};

// Names the way a connection is led; drive() turns each value into steps on the client and the
// test server.
enum class Drive {
    Login,
    Refused,
    RefusedAndEnd,
    NoGreeting,
    WrongLogin,
    WrongLoginRefreshed,
    ServerCloses,
    ServerResets,
    ConnectionBreaks,
    SilentConnection,
    SupervisionFindsItClosed,
    RetryAfterLoss,
    ManualDisconnect,
    ManualDisconnectThenSilence,
    WindowCloses,
};

struct PhaseCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    friend void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }
    Drive drive;
    // The full list that must be seen from the first connect on, so an extra or repeated signal
    // fails as well as a missing one.
    std::vector<Change> after;  // the changes after connecting, logging in and being connected
    ConnectionPhase last;
};

using P = ConnectionPhase;
using R = PhaseReason;

// The start shared by the cases that get as far as a login; loggedInThen() puts the further
// changes behind it.
const std::vector<Change> kLoggedIn = {{P::Connecting, R::UserConnect},
                                       {P::LoggingIn, R::LoginSent},
                                       {P::Connected, R::LoginAccepted}};

// Records the phase signals of one client while drive() leads it through a case. Time does not
// pass by itself for the sequence: the helpers call the timer handlers directly, so a case decides
// which step comes after which event.
class ConnectionPhaseTest : public test::ClientFixture,
                            public ::testing::WithParamInterface<PhaseCase> {
  protected:
    std::vector<Change> seen;

    void SetUp() override {
        // Written before start(), so that the client has the limit for silence when it is built.
        // The silence cases depend on this value of 5.
        std::ofstream(dir.file("leitwerk.ini")) << "[Alarmierung]\nStilleVerbindungMin=5\n";
        start();
        ASSERT_EQ(app->sequence().phase(), P::Disconnected);
        // Connected after the start, so the list begins with the changes that the case itself
        // brings about.
        QObject::connect(&app->sequence().phaseState(), &ConnectionPhaseState::changed,
                         [this](ConnectionPhase phase, PhaseReason reason) {
                             seen.push_back({phase, reason});
                         });
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    // Reads until the loss has been noticed, which shows in the retry timer running. The close may
    // need several passes to arrive; fifty is the bound that lets a failing case end instead of
    // hanging.
    void receiveUntilRetry() {
        for (int i = 0; i < 50 && !app->sequence().tmrRetry()->isActive(); ++i) {
            app->receiveLoop().tmrRead_Timer();
        }
    }
    void refusedConnect() {
        fillLogin();
        // Before the click, so that the connection attempt finds nobody listening.
        server.stopListening();
        app->sequence().cmdConnect_Click();
        ticks(3);
        // Lets the refusal reach the link before the fourth and last tick. That tick concludes the
        // sequence, and the case expects the reason Refused, not NoAnswer.
        test::runSocketEventsUntil([this] { return app->link().hasEnded(); });
        tick();
    }
    // The supervision's test and the tick that reads its answer.
    void supervisionCycle(const std::string& answer) {
        // From 598 the first call sends the test and the second reads the answer, which therefore
        // has to be sent between the two.
        state().SupervisionTicks = 598;
        app->supervision().tmrOK_Timer();
        server.send(answer);
        app->supervision().tmrOK_Timer();
    }

    void drive(Drive d) {
        switch (d) {
            case Drive::Login:
                connectAndLogin();
                break;
            case Drive::Refused:
                refusedConnect();
                break;
            case Drive::RefusedAndEnd:
                // Set before the sequence asks whether to end the program. With yes the phase goes
                // straight to Stopped, without a wait for a retry in between.
                dialogs.answerYes = true;
                refusedConnect();
                break;
            case Drive::NoGreeting:
                connectStep();
                // The connection itself must stand here, unlike in the refused case; only the
                // greeting is missing when the three remaining ticks run out.
                test::runSocketEventsUntil([this] { return app->link().connected(); });
                ticks(3);
                break;
            case Drive::WrongLogin:
            case Drive::WrongLoginRefreshed:
                connectStep();
                server.send("100 FUNKWART-Test Server1\r\n");
                tick();
                server.send("101 Login abgelehnt\r\n");
                // The sequence comes to its end in spite of the 101, but must not signal Connected
                // for it. The receive loop's pass below is what reports the refusal.
                ticks(2);
                app->receiveLoop().tmrRead_Timer();
                if (d == Drive::WrongLoginRefreshed) {
                    // The first 100 answers the supervision's test, the second the login sent
                    // again. Only the second may lead to Connected.
                    supervisionCycle("100\r\n");
                    server.send("100\r\n");
                    app->receiveLoop().tmrRead_Timer();
                }
                break;
            case Drive::ServerCloses:
                connectAndLogin();
                server.closeClient();
                receiveUntilRetry();
                break;
            case Drive::ServerResets:
                connectAndLogin();
                // A reset instead of an orderly close; the same reason is expected for both.
                server.resetClient();
                receiveUntilRetry();
                break;
            case Drive::ConnectionBreaks:
                // A broken connection (an error other than a close) cannot be made on the
                // loopback; receive loop and supervision report it through this call.
                connectAndLogin();
                app->sequence().connectionLost();
                break;
            case Drive::SilentConnection:
            case Drive::ManualDisconnectThenSilence:
                connectAndLogin();
                // The same silence follows in both cases, so the click alone makes the difference
                // between a retry and staying stopped.
                if (d == Drive::ManualDisconnectThenSilence) {
                    app->sequence().cmdDisconnect_Click();
                }
                // The first tick gives the watch a time to count from. The second comes 360
                // seconds later, past the five minutes set in SetUp(); no real waiting is needed.
                clock.setSteadySeconds(1000);
                app->alarmServices().tick();
                clock.setSteadySeconds(1000 + 6 * 60);
                app->alarmServices().tick();
                break;
            case Drive::SupervisionFindsItClosed:
                connectAndLogin();
                // Otherwise the receive loop could notice the close first, and the case would no
                // longer test the supervision.
                w().tmrRead->stop();
                server.closeClient();
                // One step further than in supervisionCycle(): the next call is the one that looks
                // for an answer and so meets the closed connection.
                state().SupervisionTicks = 599;
                app->supervision().tmrOK_Timer();
                break;
            case Drive::RetryAfterLoss:
                connectAndLogin();
                server.closeClient();
                receiveUntilRetry();
                // Called directly instead of waiting for the timer. From here the usual four ticks
                // follow again: connect, greeting and login, answer, conclusion.
                app->sequence().tmrRetry_Timer();
                tick();
                // A failed assertion leaves only drive(), not the test; the comparison of the
                // changes then fails as well.
                ASSERT_TRUE(server.accept());
                server.send("100 FUNKWART-Test Server1\r\n");
                tick();
                server.send("100\r\n");
                ticks(2);
                break;
            case Drive::ManualDisconnect:
                connectAndLogin();
                app->sequence().cmdDisconnect_Click();
                break;
            case Drive::WindowCloses:
                connectAndLogin();
                w().close();
                // Comes after the window's close, so the reason must remain ProgramEnd and not
                // become ServerClosed.
                server.closeClient();
                break;
        }
    }
};

TEST_P(ConnectionPhaseTest, SignalsEachChangeWithItsReason) {
    const PhaseCase& c = GetParam();
    drive(c.drive);
    EXPECT_EQ(seen, c.after);
    // Checked besides the list because the phase that can be asked for must agree with the last
    // one signalled.
    EXPECT_EQ(app->sequence().phase(), c.last);
}

// Works on a copy, so kLoggedIn stays the same for the other cases.
std::vector<Change> loggedInThen(std::vector<Change> more) {
    std::vector<Change> all = kLoggedIn;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, ConnectionPhaseTest,
    ::testing::Values(
        PhaseCase{"Login", Drive::Login, kLoggedIn, P::Connected},
        PhaseCase{"Refused",
                  Drive::Refused,
                  {{P::Connecting, R::UserConnect}, {P::WaitingToRetry, R::Refused}},
                  P::WaitingToRetry},
        PhaseCase{"RefusedAndTheUserEndsTheProgram",
                  Drive::RefusedAndEnd,
                  {{P::Connecting, R::UserConnect}, {P::Stopped, R::ProgramEnd}},
                  P::Stopped},
        PhaseCase{"NoGreetingInTime",
                  Drive::NoGreeting,
                  {{P::Connecting, R::UserConnect},
                   {P::LoggingIn, R::LoginSent},
                   {P::WaitingToRetry, R::NoAnswer}},
                  P::WaitingToRetry},
        PhaseCase{"WrongLoginIsNeverConnected",
                  Drive::WrongLogin,
                  {{P::Connecting, R::UserConnect},
                   {P::LoggingIn, R::LoginSent},
                   {P::LoggingIn, R::LoginRefused}},
                  P::LoggingIn},
        PhaseCase{"WrongLoginAcceptedWhenTheSupervisionSendsItAgain",
                  Drive::WrongLoginRefreshed,
                  {{P::Connecting, R::UserConnect},
                   {P::LoggingIn, R::LoginSent},
                   {P::LoggingIn, R::LoginRefused},
                   {P::Connected, R::LoginAccepted}},
                  P::Connected},
        PhaseCase{"ServerCloses", Drive::ServerCloses,
                  loggedInThen({{P::WaitingToRetry, R::ServerClosed}}), P::WaitingToRetry},
        // Qt reports a reset like a close.
        PhaseCase{"ServerResets", Drive::ServerResets,
                  loggedInThen({{P::WaitingToRetry, R::ServerClosed}}), P::WaitingToRetry},
        PhaseCase{"ConnectionLost", Drive::ConnectionBreaks,
                  loggedInThen({{P::WaitingToRetry, R::ConnectionLost}}), P::WaitingToRetry},
        PhaseCase{"NoByteForTheSetTime", Drive::SilentConnection,
                  loggedInThen({{P::WaitingToRetry, R::Silence}}), P::WaitingToRetry},
        PhaseCase{"SupervisionFindsItClosed", Drive::SupervisionFindsItClosed,
                  loggedInThen({{P::WaitingToRetry, R::ServerClosed}}), P::WaitingToRetry},
        PhaseCase{"RetryAfterLoss", Drive::RetryAfterLoss,
                  loggedInThen({{P::WaitingToRetry, R::ServerClosed},
                                {P::Connecting, R::Retry},
                                {P::LoggingIn, R::LoginSent},
                                {P::Connected, R::LoginAccepted}}),
                  P::Connected},
        PhaseCase{"ManualDisconnect", Drive::ManualDisconnect,
                  loggedInThen({{P::Stopped, R::ManualDisconnect}}), P::Stopped},
        // A connection the user ended is not rebuilt because it falls silent.
        PhaseCase{"ManualDisconnectThenSilence", Drive::ManualDisconnectThenSilence,
                  loggedInThen({{P::Stopped, R::ManualDisconnect}}), P::Stopped},
        PhaseCase{"ProgramEnds", Drive::WindowCloses, loggedInThen({{P::Stopped, R::ProgramEnd}}),
                  P::Stopped}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs the window face, because the tray is reached through the desktop alerts; the cases above
// run with the fixture's own face.
class TrayPhaseTest : public test::ClientFixture {
  protected:
    TrayPhaseTest() { face = Face::Window; }
};

// The tray shows green only while logged in, and stops doing so the moment that ends.
TEST_F(TrayPhaseTest, ColourFollowsThePhaseAtOnce) {
    start();
    AlarmTray& tray = app->alarmServices().desktopAlerts()->tray();
    EXPECT_EQ(tray.linkState(), LinkState::Disconnected);
    connectAndLogin();
    EXPECT_EQ(tray.linkState(), LinkState::Connected);
    // No tick or event loop runs between a click and its check, so the tray has to change within
    // the click itself.
    app->sequence().cmdDisconnect_Click();
    EXPECT_EQ(tray.linkState(), LinkState::Disconnected);
    app->sequence().cmdConnect_Click();
    // The click alone gives Connecting, before the first tick has opened a socket.
    EXPECT_EQ(tray.linkState(), LinkState::Connecting);
}

}  // namespace
}  // namespace lw
