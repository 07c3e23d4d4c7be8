// The ways a connection gets lost or never stands, and what the client does about each: it
// shows every line the server sent, closes what is left of the connection, and tries again by
// itself until the user clicks Disconnect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"

namespace lw {
namespace {

const std::string kGreeting = "100 FUNKWART-Test Server1\r\n111:4:WXYZ\r\n";
const std::string kFirstZvei = "SK1: 11-111" + std::string(17, ' ') + "13.12.2026 - 08:15:00";

class ReconnectionTest : public test::ClientFixture {
  protected:
    void SetUp() override {
        start();
        state().ZveiFilter = 1;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            tick();
        }
    }
    void useUnwritableLog() {
        state().SaveFlag = 1;
        std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    }
};

TEST_F(ReconnectionTest, AlarmBeforeTheGreetingIsShownAndTheLoginKeepsItsMessageLine) {
    connectStep();
    server.send("300:2010-12-13 1 11111 0\r\n" + kGreeting + "300:2010-12-13 2 22222 0\r\n");
    tick();
    EXPECT_EQ(server.received(5 + 22), "210\r\n220:616263:7077:WXYZ\r\n");
    // Step 2 takes only its answer; the alarm behind it is left to the receive loop.
    app->receiveLoop().tmrRead_Timer();
    const auto shown = entries();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
              (std::vector<std::string>{kFirstZvei, "FUNKWART-Test Server1", "111:4:WXYZ"}));
    EXPECT_EQ(shown[3].substr(0, 11), "SK2: 22-222");
    server.send("100\r\n");
    tick();
    EXPECT_EQ(entries().back(), "100");
    tick();
    EXPECT_EQ(state().ConnectStep, 0);
}

// A server that answers after step 2 has looked: the greeting is taken late and the login,
// which went out without the message line, is sent again with it.
class LateGreeting : public ReconnectionTest {
  protected:
    void greetingBeforeStep(int step) {
        const std::string early = "210\r\n220:616263:7077:\r\n";
        connectStep();
        tick();  // step 2: nothing yet
        EXPECT_EQ(server.received(early.size()), early);
        if (step == 4) {
            tick();
            EXPECT_EQ(info(), " Login nicht OK");
        }
        server.send(kGreeting);
        tick();
        EXPECT_EQ(server.received(early.size() + 22).substr(early.size()),
                  "220:616263:7077:WXYZ\r\n");
        if (step == 3) {
            EXPECT_EQ(info(), " Login OK");
            tick();
        }
        EXPECT_EQ(info(), "Verbindung zu FUNKWORT hergestellt");
        EXPECT_EQ(state().ConnectStep, 0);
        EXPECT_TRUE(w().tmrRead->isActive());
    }
};

TEST_F(LateGreeting, BeforeStep3StillConnectsAndLogsInWithTheMessageLine) {
    greetingBeforeStep(3);
}

TEST_F(LateGreeting, BeforeStep4StillConnectsAndLogsInWithTheMessageLine) {
    greetingBeforeStep(4);
}

// A host that drops connection requests, like a switched-off one behind a router: the connect
// is still under way when step 4 decides. It counts as failed and its socket is closed, so no
// half-open socket goes into the next sequence.
TEST_F(ReconnectionTest, ConnectStillUnderWayAtTheConclusionFailsAndIsClosed) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // One connection that is never accepted fills the queue; later requests go unanswered.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    fillLogin();
    w().edPort->setText(std::to_string(ntohs(address.sin_port)));
    app->sequence().connectUnattended();
    steps(3);
    EXPECT_TRUE(app->link().socketOpen());
    EXPECT_FALSE(app->link().connected());
    tick();
    EXPECT_EQ(state().ConnectStep, 4);
    EXPECT_FALSE(app->link().socketOpen());
    EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_FALSE(w().tmrOK->isActive());
    EXPECT_TRUE(dialogs.questions.empty());
    ::close(filler);
    ::close(listener);
}

// A receive that finds the connection closed does not wait for the next check: every line
// that came before the close is shown, the outage is logged once, and the next attempt follows
// after two seconds. What was left of an unfinished line does not prefix the next connection.
TEST_F(ReconnectionTest, CloseFoundByTheReceiveLoopShowsEverythingAndTriesAgainSoon) {
    state().SaveFlag = 1;
    connectAndLogin();
    server.send("300:2010-12-13 1 11111 0\r\n300:2010-12-13 2 2");
    server.closeClient();
    for (int i = 0; i < 50 && !app->sequence().tmrRetry()->isActive(); ++i) {
        app->receiveLoop().tmrRead_Timer();
    }
    ASSERT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_EQ(app->sequence().tmrRetry()->interval(), 2000);
    const auto list = entries();
    EXPECT_EQ(list[list.size() - 2], kFirstZvei);
    EXPECT_EQ(list.back(), "13.12.2026 08:15:00 - Verbindung zu FUNKWART unterbrochen");
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_FALSE(w().tmrOK->isActive());

    app->sequence().tmrRetry_Timer();
    tick();
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(app->link().input().pendingBytes(), 0u);
    server.send(kGreeting);
    tick();
    EXPECT_EQ(entries()[list.size()], "FUNKWART-Test Server1");
}

TEST_F(ReconnectionTest, DisconnectStopsTheAttempts) {
    fillLogin();
    server.stopListening();
    app->sequence().connectUnattended();
    steps(4);
    ASSERT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_TRUE(w().cmdDisconnect->isEnabled());
    app->sequence().cmdDisconnect_Click();
    EXPECT_FALSE(app->sequence().tmrRetry()->isActive());
    EXPECT_FALSE(w().cmdDisconnect->isEnabled());
    EXPECT_EQ(entries().back(), "  Verbindung manuell beendet. 13.12.2026 08:15:00");
}

// A log that cannot be written must not cut a connection path short: the timers, buttons and
// next attempt are all set first, and the failure is raised once the handler has ended.
TEST_F(ReconnectionTest, UnwritableLogNeverStopsConnectionHandling) {
    connectAndLogin();
    useUnwritableLog();
    app->sequence().cmdDisconnect_Click();
    EXPECT_TRUE(w().cmdConnect->isEnabled());
    EXPECT_FALSE(w().cmdDisconnect->isEnabled());
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_FALSE(w().tmrOK->isActive());
    EXPECT_EQ(w().edEingabe->text(), "");
    EXPECT_THROW(app->held().raise(), LogWriteError);

    connectAndLogin();
    server.closeClient();
    state().SupervisionTicks = 599;
    app->supervision().tmrOK_Timer();
    EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_THROW(app->held().raise(), LogWriteError);

    // Yes to "Programm beenden?" still ends the program.
    server.stopListening();
    dialogs.answerYes = true;
    app->sequence().cmdConnect_Click();
    steps(4);
    EXPECT_TRUE(app->ended());
}

}  // namespace
}  // namespace lw
