// A second alarm server: three failed attempts move to it, a trial connection finds the first
// back and becomes the link without a gap, and both down are tried in turn for ever.
#include <gtest/gtest.h>

#include "../support/client_fixture.h"

namespace lw {
namespace {

const std::string kGreeting1 = "100 FUNKWART-Test Server1\r\n111:4:WXYZ\r\n";
const std::string kGreeting2 = "100 FUNKWART-Test Server2\r\n111:4:QRST\r\n";
const std::string kStamp = "13.12.2026 08:15:00";
constexpr int kDivisor = 60;

std::string zvei(int code) {
    return "300:2010-12-13 1 " + std::to_string(code) + " 0\r\n";
}

class FailoverTest : public test::ClientFixture {
  protected:
    test::LoopbackServer first;   // unwatched: the trial reads it, not the link
    test::LoopbackServer second;  // the link's server while the client is on it
    test::LoopbackServer nobody;  // refuses every connect
    int changes = 0;

    void SetUp() override {
        nobody.stopListening();
        second.watchClient({[this] { return app ? app->link().bytesArrived() : 0; },
                            [this] { return !app || app->link().hasEnded(); }});
        start();
        state().ZveiFilter = 1;
        state().SaveFlag = 1;
        fillLogin();
        w().edPort->setText(nobody.portText());
        sequence().setTimerDivisor(kDivisor);
        sequence().setSecondServer(parseServerAddress("127.0.0.1:" + second.portText()), 5);
        sequence().setServerListener([this] { ++changes; });
    }
    ConnectionSequence& sequence() { return app->sequence(); }
    std::string firstText() { return "127.0.0.1:" + w().edPort->text(); }
    std::string secondText() { return "127.0.0.1:" + second.portText(); }
    std::string log() { return test::readFile(dir.file("AW.dat")); }

    // One unattended sequence that fails; the next one is due.
    void failedAttempt() {
        for (int i = 0; i < 4; ++i) {
            tick();
        }
        ASSERT_EQ(state().ConnectStep, 4);
        ASSERT_TRUE(sequence().tmrRetry()->isActive());
    }
    void loginOnSecond() {
        tick();
        ASSERT_TRUE(second.accept());
        EXPECT_EQ(second.received(5), "210\r\n");
        second.send(kGreeting2);
        tick();
        EXPECT_EQ(second.received(5 + 22).substr(5), "220:616263:7077:QRST\r\n");
        second.send("100\r\n");
        tick();
        tick();
        ASSERT_EQ(state().ConnectStep, 0);
    }
    void onSecondAfterThreeFailures() {
        sequence().connectUnattended();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            SCOPED_TRACE(attempt);
            EXPECT_FALSE(sequence().onSecondServer());
            failedAttempt();
            sequence().tmrRetry_Timer();
        }
        ASSERT_TRUE(sequence().onSecondServer());
        loginOnSecond();
    }
    void readAll() {
        for (int idle = 0; idle < 3;) {
            test::runSocketEvents();
            app->receiveLoop().tmrRead_Timer();
            idle = state().ReceivedCount > 0 ? 0 : idle + 1;
        }
    }
    // The trial's connection to `first`, greeted: returns what the trial sent.
    std::string trialGreeted() {
        sequence().tmrBack_Timer();
        EXPECT_TRUE(first.accept());
        first.send(kGreeting1);
        return first.received(5 + 22);
    }
};

TEST_F(FailoverTest, ThreeFailedAttemptsMoveToTheSecondAndItsLoginIsLogged) {
    onSecondAfterThreeFailures();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sequence().currentServer(), secondText());
    EXPECT_EQ(sequence().phase(), ConnectionPhase::Connected);
    EXPECT_EQ(entries().back(), kStamp + " - Verbindung zum Ersatzserver " + secondText());
    EXPECT_NE(log().find(kStamp + " - Verbindung zum Ersatzserver " + secondText() + "\r\n"),
              std::string::npos);
    // ZurueckMin=5, divided like every other interval.
    ASSERT_TRUE(sequence().tmrBack()->isActive());
    EXPECT_EQ(sequence().tmrBack()->interval(), 5 * 60'000 / kDivisor);

    // Alarms come from the second like from the first.
    second.send(zvei(12345));
    readAll();
    EXPECT_EQ(entries().back().substr(0, 11), "SK1: 12-345");
}

// The second stays connected while the trial logs in; what it sent before the switch and what
// the first sent right behind its "100" are each shown once, in that order.
TEST_F(FailoverTest, TrialThatLogsInBecomesTheLinkWithNothingLostOrDoubled) {
    onSecondAfterThreeFailures();
    w().edPort->setText(first.portText());  // the first is back
    EXPECT_EQ(trialGreeted(), "210\r\n220:616263:7077:WXYZ\r\n");
    EXPECT_TRUE(sequence().onSecondServer());
    second.send(zvei(11111));  // waits at the link, not yet received
    first.send("100\r\n" + zvei(22222));
    test::runSocketEventsUntil([this] { return !sequence().onSecondServer(); });
    ASSERT_FALSE(sequence().onSecondServer());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(sequence().currentServer(), firstText());
    EXPECT_EQ(state().MessageLine, "WXYZ");
    EXPECT_FALSE(sequence().tmrBack()->isActive());
    readAll();
    first.send(zvei(33333));
    readAll();

    const std::string back = kStamp +
                             " - Zur\xFC"
                             "ck zum ersten Server " +
                             firstText();
    const std::string text = log();
    std::vector<std::string> alarms;
    for (std::size_t at = text.find("SK1: "); at != std::string::npos;
         at = text.find("SK1: ", at + 1)) {
        alarms.push_back(text.substr(at, 11));
    }
    EXPECT_EQ(alarms, (std::vector<std::string>{"SK1: 11-111", "SK1: 22-222", "SK1: 33-333"}));
    EXPECT_LT(text.find("SK1: 11-111"), text.find(back));
    EXPECT_LT(text.find(back), text.find("SK1: 22-222"));
    // The second's connection is let go only now.
    EXPECT_EQ(second.received(), "210\r\n220:616263:7077:QRST\r\n");
    // The supervision's test goes to the first.
    state().SupervisionTicks = 598;
    app->supervision().tmrOK_Timer();
    EXPECT_EQ(first.received(27 + 5).substr(27), "202\r\n");
}

// A refused or silent trial changes nothing: the second keeps delivering and the next trial
// follows after ZurueckMin.
TEST_F(FailoverTest, TrialThatFailsLeavesTheSecondAsItIs) {
    onSecondAfterThreeFailures();
    w().edPort->setText(first.portText());
    trialGreeted();
    first.send("101 Login abgelehnt\r\n");
    test::runSocketEventsUntil([this] { return sequence().tmrBack()->isActive(); });
    EXPECT_TRUE(sequence().tmrBack()->isActive());
    EXPECT_TRUE(sequence().onSecondServer());
    EXPECT_EQ(changes, 1);
    second.send(zvei(44444));
    readAll();
    EXPECT_EQ(entries().back().substr(0, 11), "SK1: 44-444");
    EXPECT_EQ(log().find("ersten Server"), std::string::npos);

    // Losing the second ends the trials; its retries go to it first.
    second.closeClient();
    readAll();
    EXPECT_FALSE(sequence().tmrBack()->isActive());
    EXPECT_TRUE(sequence().tmrRetry()->isActive());
    EXPECT_TRUE(sequence().onSecondServer());
}

// Both down: three tries each, then one each in turn, never giving up, with growing delays.
TEST_F(FailoverTest, BothDownAreTriedInTurnForEver) {
    sequence().setSecondServer(parseServerAddress("127.0.0.1:" + nobody.portText()), 5);
    sequence().setTimerDivisor(1);
    sequence().connectUnattended();
    std::string servers;
    std::vector<int> delays;
    for (int attempt = 0; attempt < 10; ++attempt) {
        servers += sequence().onSecondServer() ? 'S' : 'F';
        failedAttempt();
        delays.push_back(sequence().tmrRetry()->interval() / 1000);
        sequence().tmrRetry_Timer();
    }
    EXPECT_EQ(servers, "FFFSSSFSFS");
    // The switch to the second comes soon; from then on the delays grow as for one server.
    EXPECT_EQ(delays, (std::vector<int>{2, 4, 2, 4, 8, 16, 30, 60, 60, 60}));
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(log().find("Ersatzserver"), std::string::npos);
}

// Without a second server nothing changes: every attempt goes to the first.
TEST_F(FailoverTest, WithoutASecondServerEveryAttemptGoesToTheFirst) {
    sequence().setSecondServer(std::nullopt, 5);
    sequence().connectUnattended();
    for (int attempt = 0; attempt < 5; ++attempt) {
        failedAttempt();
        sequence().tmrRetry_Timer();
        EXPECT_FALSE(sequence().onSecondServer());
    }
    EXPECT_EQ(sequence().currentServer(), firstText());
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace lw
