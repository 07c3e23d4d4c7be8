#include <gtest/gtest.h>

#include "../support/client_fixture.h"

namespace lw {
namespace {

class SupervisionTest : public test::ClientFixture {
  protected:
    // Ticks until the tick numbered `count` of the cycle has run.
    void tickTo(int count) {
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
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_EQ(server.received(kHandshakeBytes + 5).substr(kHandshakeBytes), "202\r\n");

    for (const auto& [answer, confirmed] : {std::pair{"100\r\n", 1}, {"101 Fehler\r\n", 0}}) {
        server.send(answer);
        tickTo(600);
        EXPECT_EQ(state().ServerConfirmed, confirmed) << answer;
        EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
        EXPECT_EQ(state().SupervisionTicks, 0);
        EXPECT_TRUE(w().tmrRead->isActive());
        EXPECT_FALSE(w().tmrNeustart->isActive());
        tickTo(599);
    }
    EXPECT_EQ(server.received(200, 200).substr(kHandshakeBytes),
              std::string("202\r\n") + kLogin + "202\r\n" + kLogin + "202\r\n");
}

TEST_F(SupervisionTest, UnfinishedSequenceResumesWithItsNextStep) {
    start();
    connectStep("", "");
    server.send("100 Gruss\r\n");
    tick();
    ASSERT_EQ(state().ConnectStep, 2);
    state().SupervisionTicks = 599;
    app->supervision().tmrOK_Timer();
    EXPECT_EQ(info(), "Keine Verbindung zu FUNKWART");
    EXPECT_TRUE(w().tmrNeustart->isActive());
    tick();
    EXPECT_EQ(state().ConnectStep, 3);
}

TEST_F(SupervisionTest, ClosedOrVanishedServerLeadsToANewSequence) {
    for (bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanished" : "closed");
        start();
        connectAndLogin();
        if (vanish) {
            server.resetClient();
        } else {
            server.closeClient();
        }
        tickTo(599);
        tickTo(600);
        EXPECT_EQ(entries().back(), "  Verbindung manuell beendet. 13.12.2026 08:15:00");
        EXPECT_TRUE(w().cmdConnect->isEnabled());
        EXPECT_FALSE(w().tmrRead->isActive());
        EXPECT_TRUE(w().tmrNeustart->isActive());
        EXPECT_EQ(state().ConnectStep, 0);
        tick();
        EXPECT_TRUE(server.accept());
        EXPECT_EQ(state().ConnectStep, 1);
    }
}

TEST_F(SupervisionTest, RebuildAgainstAnAbsentServerKeepsTryingWithoutAQuestion) {
    start();
    connectAndLogin();
    server.closeClient();
    server.stopListening();
    for (int cycle = 0; cycle < 2; ++cycle) {
        tickTo(599);
        tickTo(600);
        for (int i = 0; i < 4; ++i) {
            tick();
        }
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_EQ(state().ConnectStep, 4);
        EXPECT_TRUE(w().tmrOK->isActive()) << "cycle " << cycle;
        EXPECT_NE(info().find("neuer Versuch"), std::string::npos);
    }
}

TEST_F(SupervisionTest, ACountPastTheCycleActsAsItsEnd) {
    start();
    connectAndLogin();
    state().SupervisionTicks = 750;  // an earlier answer tick failed before its reset
    app->supervision().tmrOK_Timer();
    EXPECT_EQ(state().SupervisionTicks, 0);
    EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
}

TEST_F(SupervisionTest, AlarmBeforeTheAnswerStaysForTheReceiveLoop) {
    start();
    connectAndLogin();
    state().ZveiFilter = 1;
    tickTo(599);
    server.send("300:2010-12-13 1 54321 1\r\n100\r\n");
    tickTo(600);
    const std::size_t before = w().lbA1->entryCount();
    app->receiveLoop().tmrRead_Timer();
    const auto list = entries();
    ASSERT_EQ(list.size(), before + 2);
    EXPECT_EQ(list[before + 1], "     mit Weckton");
    EXPECT_EQ(info(), "Verbindung zu FUNKWART OK");
}

}  // namespace
}  // namespace lw
