// The ways an earlier client got stuck, each played by leitwerk-chaos against the real client:
// a server that closes and stays away past a supervision cycle, a host that drops connection
// requests, a server that puts an alarm in front of its greeting, and one that answers late.
// Each ends with the client connected again and the next alarm in AW.dat exactly once.
#include <string>
#include <thread>
#include <vector>

#include "chaos_log.h"
#include "end_to_end_fixture.h"
#include "reconnect_bound.h"

namespace lw::e2e {
namespace {

const std::string kLogin = loginLine(kUser, kPassword);

class Reconnect : public EndToEndFixture {
  protected:
    std::vector<ChaosEvent> events() const { return readChaosEvents(chaosEventsPath()); }

    // The first event of kind (with text, when given) at or after from, waiting up to timeout.
    std::optional<ChaosEvent> waitForEvent(const std::string& kind, std::int64_t from,
                                           std::chrono::milliseconds timeout,
                                           std::optional<std::string> text = std::nullopt) {
        std::optional<ChaosEvent> found;
        waitFor(
            [&] {
                found = firstEvent(events(), kind, from, text);
                return found.has_value() || !client->running();
            },
            timeout);
        return found;
    }

    std::size_t outageLines(const std::string& ending) const {
        std::size_t n = 0;
        for (const std::string& line : log().lines) {
            n += isOutageLine(line) && line.find(ending) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    void startClientFor(std::uint16_t port) {
        writeSettings(settingsFor(port));
        startClient();
        ASSERT_TRUE(started());
    }
};

// 1 and 2. The server goes away for longer than a supervision cycle, refusing connects or
// dropping the requests like a switched-off host, and comes back. The client may have reached
// its longest retry delay by then; it has to come back by itself within it.
struct AwayCase {
    const char* name;
    const char* how;       // refuse or blackhole
    bool connectedBefore;  // false: away from the client's start on
};

void PrintTo(const AwayCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerAway : public Reconnect, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(ServerAway, ClientConnectsAgainWhenItIsBackAndTheNextAlarmArrivesOnce) {
    constexpr auto kAway = kCycle + 1s;
    const std::vector<std::string> before = {"300:2010-12-13 1 21001 1"};
    const std::vector<std::string> after = {"320:2010-12-13 1 0002100 3 " + hexOf("wieder da")};
    std::string script;
    if (GetParam().connectedBefore) {
        script += "wait-login\nwait 100\n" + sendLine(before[0]) + "wait 300\nclose\n";
    }
    script += std::string(GetParam().how) + "\nmark away\nwait " +
              std::to_string(kAway.count() * 1000) + "\nlisten\nmark back\n" +
              "wait-login\nwait 100\n" + sendLine(after[0]);
    ASSERT_NO_FATAL_FAILURE(startClientFor(startChaos(script)));
    const auto expected =
        expectedOutput(GetParam().connectedBefore ? concat(before, after) : after);
    if (GetParam().connectedBefore) {
        ASSERT_TRUE(waitForAlarmOutput(expectedOutput(before).size(), 5s));
    }

    const auto back = waitForEvent("mark", 0, kAway + 5s, "back");
    ASSERT_TRUE(back) << "the server did not come back";
    ASSERT_TRUE(client->running()) << describeWaitStatus(*client->waitStatus());
    const auto away = firstEvent(events(), "mark", 0, "away");
    ASSERT_TRUE(away);
    EXPECT_FALSE(firstEvent(events(), "accept", away->micros + 1).value_or(*back).micros <
                 back->micros)
        << "a connect got through while the server was away";

    const auto bound = reconnectBound(kAway, kTimerDivisor);
    const auto login = waitForEvent("login", back->micros, bound + 1s);
    ASSERT_TRUE(login) << "no login within " << bound.count() << " ms after the server came back";
    EXPECT_LE(login->micros - back->micros, (bound + 500ms).count() * 1000);
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 3s));
    const std::size_t outages = GetParam().connectedBefore ? 1 : 0;
    if (outages > 0) {
        // A connect the host let through only late can end its attempt before the answer
        // arrives: the alarm behind it is still shown, and the next attempt logs in.
        EXPECT_TRUE(waitFor([&] { return outageLines("wieder hergestellt") > 0; },
                            retryDelayAtDivisor(5, kTimerDivisor) + kReconnectSlack));
    }
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    EXPECT_EQ(alarmOutput(log()), expected);
    EXPECT_EQ(outageLines("unterbrochen"), outages);
    EXPECT_EQ(outageLines("wieder hergestellt"), outages);
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, ServerAway,
    ::testing::Values(AwayCase{"ClosesThenRefusesPastACycle", "refuse", true},
                      AwayCase{"ClosesThenDropsConnectRequestsPastACycle", "blackhole", true},
                      AwayCase{"DropsConnectRequestsFromTheStart", "blackhole", false}),
    [](const auto& info) { return std::string(info.param.name); });

// 3. Alarms in front of the greeting are shown, and the login still carries the message line
// of the greeting behind them, also when the greeting comes only after the login was sent.
struct EarlyCase {
    const char* name;
    std::vector<std::string> early;
    int answerDelayMs;
};

void PrintTo(const EarlyCase& c, std::ostream* os) {
    *os << c.name;
}

class AlarmBeforeGreeting : public Reconnect, public ::testing::WithParamInterface<EarlyCase> {};

TEST_P(AlarmBeforeGreeting, IsLoggedAndTheLoginCarriesTheMessageLine) {
    const std::vector<std::string> next = {"310:2010-12-13 1 62351234 4   0 0 " + hexOf("danach")};
    std::string script = "answer-delay " + std::to_string(GetParam().answerDelayMs) + "\n";
    for (const std::string& alarm : GetParam().early) {
        script += "before-greeting " + scriptEscape(alarm) + "\n";
    }
    script += "wait-login\nanswer-delay 0\nwait 100\n" + sendLine(next[0]);
    ASSERT_NO_FATAL_FAILURE(startClientFor(startChaos(script)));
    const auto expected = expectedOutput(concat(GetParam().early, next));
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 5s));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    EXPECT_EQ(alarmOutput(log()), expected);
    const auto lines = recordLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "210");
    EXPECT_TRUE(containsInOrder(lines, {"210", kLogin})) << "no login with the message line";
    if (GetParam().answerDelayMs == 0) {
        EXPECT_EQ(lines, (std::vector<std::string>{"210", kLogin}));
    }
    // The first connection did it: the alarms did not make the client give up on it.
    const auto login = firstEvent(events(), "login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->connection, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, AlarmBeforeGreeting,
    ::testing::Values(
        EarlyCase{"OneAlarm", {"300:2010-12-13 1 31001 2"}, 0},
        EarlyCase{"AlarmsOfEveryKind",
                  {"300:2010-12-13 2 31002 1", "310:2010-12-13 1 62351234 3   0 1 " + hexOf("vor"),
                   "320:2010-12-13 1 0003100 0 ", "320:2010-12-13 2 0003101 3 " + hexOf("Halle")},
                  0},
        // Greeting and alarm come between the client's steps 2 and 3, after its first login.
        EarlyCase{"InFrontOfALateGreeting", {"300:2010-12-13 3 31003 3"}, 75}),
    [](const auto& info) { return std::string(info.param.name); });

// 4. A server that takes its time: silent for a while after the first connect (5 s of real
// time, 250 ms at the divisor), or answering every line late (2.5 s real, 125 ms here, so
// the greeting comes between the client's steps 3 and 4), or not at all on the first
// connection. The client connects within a few attempts and alarms arrive at once.
struct SlowCase {
    const char* name;
    const char* script;  // before the wait for the login
};

void PrintTo(const SlowCase& c, std::ostream* os) {
    *os << c.name;
}

class SlowServer : public Reconnect, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowServer, ClientConnectsSoonAndAlarmsArriveAtOnce) {
    const std::vector<std::string> alarms = {"300:2010-12-13 1 41001 1",
                                             "320:2010-12-13 1 0004100 3 " + hexOf("sofort")};
    ASSERT_NO_FATAL_FAILURE(
        startClientFor(startChaos(std::string(GetParam().script) + "wait-login\nwait 100\n" +
                                  sendLine(alarms[0]) + "wait 200\n" + sendLine(alarms[1]))));
    const auto accept = waitForEvent("accept", 0, 5s);
    ASSERT_TRUE(accept) << "the client did not connect";
    const auto login = waitForEvent("login", 0, 5s);
    ASSERT_TRUE(login) << "the client did not log in";
    EXPECT_LE(login->micros - accept->micros, 2'000'000) << "slow to connect";

    const auto expected = expectedOutput(alarms);
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 5s));
    const std::int64_t shown = nowMicros();
    const auto lastSent = firstEvent(events(), "sent", 0, alarms[1]);
    ASSERT_TRUE(lastSent);
    EXPECT_LE(shown - lastSent->micros, 1'000'000) << "the alarm took long to reach AW.dat";
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    EXPECT_EQ(alarmOutput(log()), expected);
    EXPECT_TRUE(containsInOrder(recordLines(), {"210", kLogin}));
}

INSTANTIATE_TEST_SUITE_P(
    Reconnect, SlowServer,
    ::testing::Values(SlowCase{"SilentFor250msAtTheFirstConnect",
                               "answer-after 250\nwait-accept\nanswer-after 0\n"},
                      SlowCase{"AnswersEveryLine125msLate", "answer-delay 125\n"},
                      SlowCase{"NeverAnswersTheFirstConnection",
                               "answer-after 100000000\nwait-accept\nanswer-after 0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw::e2e
