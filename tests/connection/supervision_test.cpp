/*
 * Drives the periodic check of a standing connection by calling its timer handler directly, tick
 * by tick, against a scripted server. At tick 599 the client stops its receive loop and sends
 * "202". At tick 600 it looks for the answer, sets the count back to 0, logs in again and resumes
 * reading. If the connection is lost, one log entry is written and the retry timer takes over,
 * with growing delays. The tests also set the tick count or the connect step by hand to reach
 * states that would otherwise need a failure at the right moment.
 */
#include <gtest/gtest.h>

#include "../support/client_fixture.h"

namespace lw {
namespace {

class SupervisionTest : public test::ClientFixture {
  protected:
    // Ticks until the tick numbered `count` of the cycle has run.
    void tickTo(int count) {
        // Counts in a variable of its own, because tick 600 sets the shared count back to 0 and a
        // loop on that count would never reach 600. After tick 599, tickTo(600) runs one tick;
        // after the reset, tickTo(599) runs 599.
        for (int i = state().SupervisionTicks; i < count; ++i) {
            app->supervision().tmrOK_Timer();
        }
    }
    static constexpr const char* kLogin = "220:616263:7077:WXYZ\r\n";
    static constexpr std::size_t kHandshakeBytes = 5 + 22;  // "210" and the login
};

TEST_F(SupervisionTest, TestAtTick599AndNewLoginAfterTheAnswer) {
    start();
    connectAndLogin();
    tickTo(598);
    EXPECT_EQ(server.received(kHandshakeBytes).size(), kHandshakeBytes);
    tickTo(599);
    // Reading is off between the test and its answer, which leaves the answer for tick 600.
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_EQ(server.received(kHandshakeBytes + 5).substr(kHandshakeBytes), "202\r\n");

    // A refusal also proves that the server is alive: it only clears ServerConfirmed, while the
    // info line and the timers are the same as after "100".
    for (const auto& [answer, confirmed] : {std::pair{"100\r\n", 1}, {"101 Fehler\r\n", 0}}) {
        server.send(answer);
        tickTo(600);
        EXPECT_EQ(state().ServerConfirmed, confirmed) << answer;
        EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
        EXPECT_EQ(state().SupervisionTicks, 0);
        EXPECT_TRUE(w().tmrRead->isActive());
        EXPECT_FALSE(w().tmrNeustart->isActive());
        // Runs on to the next test, so that the answer of the following pass has a question to
        // belong to. After the last pass this leaves a third "202" without a login.
        tickTo(599);
    }
    // Asks for 200 bytes where 86 are expected in all, so anything sent in excess would show up.
    EXPECT_EQ(server.received(200, 200).substr(kHandshakeBytes),
              std::string("202\r\n") + kLogin + "202\r\n" + kLogin + "202\r\n");
}

TEST_F(SupervisionTest, UnfinishedSequenceResumesWithItsNextStep) {
    start();
    connectStep("", "");
    server.send("100 Gruss\r\n");
    tick();
    ASSERT_EQ(state().ConnectStep, 2);
    // Sets the count by hand so that the next call is the answer tick, while the connect sequence
    // is still at step 2. The check then restarts the sequence timer, and the sequence goes on to
    // step 3 instead of beginning again.
    state().SupervisionTicks = 599;
    app->supervision().tmrOK_Timer();
    EXPECT_EQ(info(), "Keine Verbindung zu FUNKWART");
    EXPECT_TRUE(w().tmrNeustart->isActive());
    tick();
    EXPECT_EQ(state().ConnectStep, 3);
}

TEST_F(SupervisionTest, ClosedOrVanishedServerIsLoggedOnceAndConnectedAgain) {
    for (bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanished" : "closed");
        start();
        connectAndLogin();
        const std::size_t before = entries().size();
        if (vanish) {
            server.resetClient();
        } else {
            server.closeClient();  // a clean close (FIN)
        }
        tickTo(599);
        tickTo(600);
        // Two ticks meet the dead connection, but only one entry is written.
        EXPECT_EQ(entries().size(), before + 1);
        EXPECT_EQ(entries().back(), "13.12.2026 08:15:00 - Verbindung zu FUNKWART unterbrochen");
        EXPECT_TRUE(w().cmdConnect->isEnabled());
        EXPECT_TRUE(w().cmdDisconnect->isEnabled());
        EXPECT_FALSE(w().tmrRead->isActive());
        EXPECT_FALSE(w().tmrOK->isActive());
        EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
        EXPECT_EQ(app->sequence().tmrRetry()->interval(), 2000);

        // The loss happened at 0 s on this clock, which gives the "nach 7 s" expected below.
        clock.setSteadySeconds(7);
        app->sequence().tmrRetry_Timer();
        EXPECT_TRUE(w().tmrNeustart->isActive());
        tick();
        ASSERT_TRUE(server.accept());
        server.received(5);
        server.send("100 Gruss\r\n");
        tick();
        server.send("100\r\n");
        tick();
        tick();
        EXPECT_EQ(state().ConnectStep, 0);
        EXPECT_EQ(entries().back(),
                  "13.12.2026 08:15:00 - Verbindung zu FUNKWART wieder hergestellt nach 7 s");
        // The second pass must lose its connection at 0 s again, or the duration would not be 7 s.
        clock.setSteadySeconds(0);
    }
}

TEST_F(SupervisionTest, RebuildAgainstAnAbsentServerKeepsTryingWithoutAQuestion) {
    start();
    connectAndLogin();
    server.closeClient();
    // With the listening socket gone as well, every new attempt fails.
    server.stopListening();
    tickTo(599);
    tickTo(600);
    const std::size_t logged = entries().size();
    // The first delay of 2 s was set when the connection was lost. Each failed attempt sets the
    // next one: doubled up to 16 s, then 30 s, and 60 s from there on.
    for (const int delay : {4, 8, 16, 30, 60, 60}) {
        app->sequence().tmrRetry_Timer();
        for (int i = 0; i < 4; ++i) {
            tick();
        }
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_FALSE(w().tmrNeustart->isActive());
        ASSERT_TRUE(app->sequence().tmrRetry()->isActive()) << "after " << delay;
        EXPECT_EQ(app->sequence().tmrRetry()->interval(), delay * 1000);
        EXPECT_NE(info().find("neuer Versuch in " + std::to_string(delay) + " s"),
                  std::string::npos)
            << info();
    }
    EXPECT_EQ(entries().size(), logged) << "retries show in the info line only";
}

TEST_F(SupervisionTest, ACountPastTheCycleActsAsItsEnd) {
    start();
    connectAndLogin();
    state().SupervisionTicks = 750;  // an earlier answer tick failed before its reset
    app->supervision().tmrOK_Timer();
    // A comparison for exactly 600 would miss 750 and count on without end.
    EXPECT_EQ(state().SupervisionTicks, 0);
    EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
}

TEST_F(SupervisionTest, AnswerBehindAlarmsIsFoundAndTheAlarmsShownOnceInOrder) {
    start();
    connectAndLogin();
    state().ZveiFilter = 1;
    tickTo(599);
    const std::size_t before = w().lbA1->entryCount();
    // The answer stands between alarms, with a keep-alive line among them. Finding it must not use
    // up the alarm lines before or after it.
    server.send(
        "300:2010-12-13 1 54321 1\r\n \r\n300:2010-12-13 2 12345 2\r\n100\r\n"
        "300:2010-12-13 3 11111 0\r\n");
    tickTo(600);
    EXPECT_EQ(state().ServerConfirmed, 1);
    EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
    EXPECT_EQ(server.received(kHandshakeBytes + 5 + 22).substr(kHandshakeBytes),
              std::string("202\r\n") + kLogin);
    app->receiveLoop().tmrRead_Timer();
    const auto list = entries();
    // Five entries: the first two alarms take two lines each, the third takes one.
    ASSERT_EQ(list.size(), before + 5);
    EXPECT_EQ(list[before].substr(0, 11), "SK1: 54-321");
    EXPECT_EQ(list[before + 1], "     mit Weckton");
    EXPECT_EQ(list[before + 2].substr(0, 11), "SK2: 12-345");
    EXPECT_EQ(list[before + 3], "     Sirenenalarm Feuer");
    EXPECT_EQ(list[before + 4].substr(0, 11), "SK3: 11-111");
}

// A client whose unattended sequence failed must not stall with its sequence at step 4: the
// next check starts a new sequence instead of running the old one on past its end.
TEST_F(SupervisionTest, CheckAfterAFailedSequenceStartsANewOne) {
    start();
    connectAndLogin();
    state().ConnectStep = 4;
    tickTo(599);
    tickTo(600);
    // Unlike an unfinished sequence at step 2, step 4 is not resumed: the sequence timer stays off
    // and the retry timer begins again at step 1.
    EXPECT_FALSE(w().tmrNeustart->isActive());
    EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
    app->sequence().tmrRetry_Timer();
    tick();
    EXPECT_EQ(state().ConnectStep, 1);
    EXPECT_TRUE(server.accept());
}

}  // namespace
}  // namespace lw
