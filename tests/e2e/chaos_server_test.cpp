// leitwerk-chaos itself: each way of misbehaving does on the wire what the reconnect tests
// and the soak run take it for. A tool that only seemed to drop connection requests or to
// reset would let those tests pass without testing anything.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "chaos_log.h"
#include "chaos_script.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// First line of the answer to "210". The line ending in A1B2 follows it, so the tests wait for
// that one before they look at the greeting.
const std::string kGreeting = "100 FUNKWART-Simulator V1\r\n";
const std::string kLogin = loginLine(kUser, kPassword);

// A client socket on 127.0.0.1, non-blocking, closed at the end.
class Peer {
  public:
    Peer() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
    ~Peer() { ::close(m_fd); }
    // Two copies would close the same descriptor twice.
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // 0 when connected, EINPROGRESS when still under way after wait, else the error.
    int connect(std::uint16_t port, std::chrono::milliseconds wait = 1000ms) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            return 0;
        }
        if (errno != EINPROGRESS) {
            return errno;
        }
        // The socket is non-blocking, so a connect under way is waited for here. Poll returns 0
        // only when the time has run out.
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) == 0) {
            return EINPROGRESS;
        }
        // A socket also becomes writable when its connect has failed; only SO_ERROR tells success
        // (0) from a refusal such as ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        return error;
    }

    void sendLine(const std::string& line) {
        const std::string bytes = line + "\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into a failed check instead of a
        // SIGPIPE that would end the whole test program. ASSERT_EQ leaves only this function; the
        // calling test goes on.
        ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Everything that comes within wait, or up to the connection's end. end: 0 for an
    // orderly close, the error for a failed connection, -1 while it stands.
    std::string read(std::chrono::milliseconds wait, int* end = nullptr) {
        std::string got;
        const auto deadline = Clock::now() + wait;
        for (;;) {
            // The time left is worked out anew in each round, so bytes that keep trickling in
            // cannot stretch the wait past the deadline. The deadline is the usual way out while
            // the connection stands, not an error.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                if (end != nullptr) {
                    *end = -1;
                }
                return got;
            }
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                got.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // Poll also wakes up for a closed or failed connection, so its end is seen at once and
            // not only after the full wait. What came before the end is still returned.
            if (end != nullptr) {
                *end = n == 0 ? 0 : errno;
            }
            return got;
        }
    }

    // Reads until text has come; what came, or all that came within wait.
    std::string readUntil(const std::string& text, std::chrono::milliseconds wait) {
        std::string got;
        const auto deadline = Clock::now() + wait;
        // The search runs over all that was collected, so a text split between two reads is found.
        // Each read gathers for up to 20 ms, so more than the text may come back; logIn() relies
        // on getting those extra bytes.
        while (got.find(text) == std::string::npos && Clock::now() < deadline) {
            got += read(20ms);
        }
        return got;
    }

    // The handshake; what came behind the login answer (the script may send at once).
    std::string logIn() {
        // The login goes out only after the A1B2 line has come, so the second wait cannot pick up
        // parts of the greeting. The checks are EXPECT because ASSERT cannot be used in a function
        // that returns a value.
        sendLine("210");
        const std::string greeting = readUntil("111:4:A1B2\r\n", 2s);
        EXPECT_TRUE(greeting.starts_with(kGreeting)) << greeting;
        sendLine(kLogin);
        const std::string answer = readUntil("100\r\n", 2s);
        EXPECT_TRUE(answer.starts_with("100\r\n")) << answer;
        // Five is the length of "100\r\n": "100\r\n300:x" leaves "300:x". The minimum keeps substr
        // from throwing when less than that came.
        return answer.substr(std::min<std::size_t>(answer.size(), 5));
    }

  private:
    int m_fd;
};

class ChaosServer : public EndToEndFixture {
  protected:
    std::vector<ChaosEvent> events() const { return readChaosEvents(chaosEventsPath()); }
    // Waits for an event of kind with text (any when empty) from the server.
    bool waitForEvent(const std::string& kind, const std::string& text = {},
                      std::chrono::milliseconds timeout = 3s) {
        // Each try reads the log from its start, so an event written before the call counts as
        // well. An event that comes a second time must be counted instead, as the tests do with
        // "listen".
        return waitFor(
            [&] {
                for (const ChaosEvent& e : events()) {
                    if (e.kind == kind && (text.empty() || e.text == text)) {
                        return true;
                    }
                }
                return false;
            },
            timeout);
    }
};

TEST_F(ChaosServer, ScriptLinesAreLoggedWholeAndNoAnswerLandsInsideOne) {
    startChaos(
        "send 300:2010-12-13 1 11111 1\n"  // nobody logged in: dropped
        "wait-login\n"
        "raw 300:2010-12-13 1 12\n"
        "wait 300\n"
        "raw 345 1\\r\\n320:2010-12-13 1 1234567 0\\x20\\r\\n\n");
    Peer peer;
    ASSERT_EQ(peer.connect(simPort), 0);
    // Whether the first half of the alarm line is already in here depends on timing. Joining it
    // with the later bytes makes the comparison independent of where the reads split.
    const std::string early = peer.logIn();
    peer.sendLine("202");  // while the alarm line is half sent
    // The answer waits for the end of the write that completes the line.
    EXPECT_EQ(early + peer.readUntil("100\r\n", 2s),
              "300:2010-12-13 1 12345 1\r\n320:2010-12-13 1 1234567 0 \r\n100\r\n");

    const auto log = events();
    const auto dropped = firstEvent(log, "dropped");
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->text, "300:2010-12-13 1 11111 1\r\n");
    const auto login = firstEvent(log, "login");
    const auto first = firstEvent(log, "sent");
    ASSERT_TRUE(login && first);
    EXPECT_EQ(login->connection, 1u);
    EXPECT_EQ(first->connection, 1u);
    EXPECT_EQ(first->text, "300:2010-12-13 1 12345 1");
    // The line counts from its first byte, sent right after the login, not from its end.
    EXPECT_LT(first->firstByteMicros - login->micros, 100'000);
    // The two halves are 300 ms apart in the script; 50 ms are allowed for inexact timing.
    EXPECT_GE(first->micros - first->firstByteMicros, 250'000);
    // Lines are counted, not writes: two raw actions complete two lines, the second action ending
    // the first line and adding another. The dropped alarm is not among them.
    EXPECT_EQ(countEvents(log, "sent"), 2u);
    EXPECT_TRUE(firstEvent(log, "sent", 0, "320:2010-12-13 1 1234567 0 "));
}

// close ends the connection with FIN (the peer reads its end), reset with RST (the peer's
// read fails with ECONNRESET).
struct EndCase {
    const char* action;
    // What Peer::read() must store in end.
    int readEnd;
    const char* logged;
};

// WithParamInterface adds only the parameter, since ChaosServer already brings in the gtest base
// class; TestWithParam would bring in a second one.
class ChaosServerEnds : public ChaosServer, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ChaosServerEnds, ConnectionEndsAsTheActionSays) {
    startChaos(std::string("wait-login\nsend 300:2010-12-13 1 12345 1\nwait 100\n") +
               GetParam().action + "\n");
    Peer peer;
    ASSERT_EQ(peer.connect(simPort), 0);
    const std::string first = peer.logIn();
    // A value that read() never stores, so a check that fails with -2 shows that end was not set.
    int end = -2;
    const std::string got = first + peer.read(3s, &end);
    EXPECT_EQ(end, GetParam().readEnd);
    // A reset can discard bytes the peer has not read yet, so the alarm line is demanded only
    // after the orderly close.
    if (GetParam().readEnd == 0) {
        EXPECT_EQ(got, "300:2010-12-13 1 12345 1\r\n");
    }
    EXPECT_TRUE(waitForEvent("close", GetParam().logged));
}

// The action becomes the end of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Chaos, ChaosServerEnds,
                         ::testing::Values(EndCase{"close", 0, "fin"},
                                           EndCase{"reset", ECONNRESET, "rst"}),
                         [](const auto& info) { return std::string(info.param.action); });

TEST_F(ChaosServer, RefusedWhileNotListeningThenAcceptedOnTheSamePort) {
    startChaos("refuse\nwait 600\nlisten\n");
    ASSERT_TRUE(waitForEvent("refuse"));
    Peer refused;
    EXPECT_EQ(refused.connect(simPort), ECONNREFUSED);
    // The first "listen" is logged when the server starts, the second by the script's own listen
    // action.
    ASSERT_TRUE(waitFor([&] { return countEvents(events(), "listen") == 2; }, 3s));
    Peer accepted;
    ASSERT_EQ(accepted.connect(simPort), 0);
    accepted.logIn();
}

TEST_F(ChaosServer, BlackholeLeavesAConnectPendingUntilItListensAgain) {
    // The 1500 ms must outlast the 600 ms connect attempt below, or the server would listen again
    // during it.
    startChaos("blackhole\nwait 1500\nlisten\n");
    ASSERT_TRUE(waitForEvent("blackhole"));
    Peer dropped;
    // A switched-off host: no refusal, no answer; the connect just stays under way.
    EXPECT_EQ(dropped.connect(simPort, 600ms), EINPROGRESS);
    EXPECT_EQ(countEvents(events(), "accept"), 0u);
    ASSERT_TRUE(waitFor([&] { return countEvents(events(), "listen") == 2; }, 3s));
    Peer accepted;
    ASSERT_EQ(accepted.connect(simPort), 0);
    accepted.logIn();
}

TEST_F(ChaosServer, AnswerAfterHoldsTheAnswersOfNewConnectionsThenSendsThem) {
    // wait-accept lets the script go on once the first connection is there, so the 0 holds only
    // for later ones. The first connection keeps its 400 ms although the setting changes right
    // after its accept.
    startChaos("answer-after 400\nwait-accept\nanswer-after 0\n");
    Peer held;
    ASSERT_EQ(held.connect(simPort), 0);
    const auto start = Clock::now();
    held.sendLine("210");
    EXPECT_EQ(held.read(250ms), "") << "answered during the first 400 ms";
    EXPECT_NE(held.readUntil("A1B2\r\n", 2s).find(kGreeting), std::string::npos);
    // The clock starts after the connect, so a hold counted from the accept can look slightly
    // shorter than 400 ms; 20 ms are allowed for that.
    EXPECT_GE(Clock::now() - start, 380ms);

    Peer next;  // accepted after answer-after 0
    ASSERT_EQ(next.connect(simPort), 0);
    next.sendLine("210");
    // The limit of 200 ms lies below the earlier 400 ms, so an answer in time shows that this
    // connection is not held.
    EXPECT_NE(next.readUntil("A1B2\r\n", 200ms).find(kGreeting), std::string::npos);
}

TEST_F(ChaosServer, AnswerDelayAnswersEachLineLateAndInOrder) {
    startChaos("answer-delay 150\n");
    Peer peer;
    ASSERT_EQ(peer.connect(simPort), 0);
    const auto start = Clock::now();
    peer.sendLine("210");
    // Sent without waiting for the first answer, so both lines are pending together and a mix-up
    // of their answers would show.
    peer.sendLine(kLogin);
    EXPECT_EQ(peer.read(100ms), "");
    const std::string got = peer.readUntil("A1B2\r\n100\r\n", 2s);
    EXPECT_GE(Clock::now() - start, 140ms);
    EXPECT_TRUE(got.starts_with(kGreeting)) << got;
    EXPECT_TRUE(got.ends_with("A1B2\r\n100\r\n")) << got;
}

TEST_F(ChaosServer, MutedServerAnswersNothingAndLaterLinesAgain) {
    // The 400 ms run from the accept, so the 300 ms read below ends while the server is still
    // muted.
    startChaos("mute\nwait-accept\nwait 400\nunmute\n");
    Peer peer;
    ASSERT_EQ(peer.connect(simPort), 0);
    peer.sendLine("210");
    EXPECT_EQ(peer.read(300ms), "");
    ASSERT_TRUE(waitForEvent("unmute"));
    EXPECT_EQ(peer.read(100ms), "") << "a line from the muted time was answered";
    // Sends a fresh "210", which must be answered on the same connection.
    peer.logIn();
}

TEST_F(ChaosServer, LinesBeforeGreetingGoInFrontOfTheNextGreetingOnly) {
    startChaos(
        "before-greeting 300:2010-12-13 1 12345 1\n"
        "before-greeting 320:2010-12-13 1 1234567 0\\x20\n");
    Peer first;
    ASSERT_EQ(first.connect(simPort), 0);
    first.sendLine("210");
    const std::string got = first.readUntil("A1B2\r\n", 2s);
    EXPECT_TRUE(
        got.starts_with("300:2010-12-13 1 12345 1\r\n320:2010-12-13 1 1234567 0 \r\n" + kGreeting))
        << got;
    Peer second;
    ASSERT_EQ(second.connect(simPort), 0);
    second.sendLine("210");
    EXPECT_TRUE(second.readUntil("A1B2\r\n", 2s).starts_with(kGreeting));
    const auto log = events();
    // Both lines went to the first connection and were used up there, so the second one starts
    // with the bare greeting.
    EXPECT_EQ(countEvents(log, "early"), 2u);
    EXPECT_EQ(firstEvent(log, "early")->connection, 1u);
}

TEST_F(ChaosServer, CheckpointEndsTheScriptOnceTheTimeLimitHasPassed) {
    // The loop alone would take 1000 times 50 ms, about 50 s. An exit within 5 s can therefore
    // only come from the checkpoint, which sees the 300 ms passed.
    startChaos("time-limit 300\nrepeat 1000\ncheckpoint\nwait 50\nend\n", 0, true);
    ASSERT_TRUE(sim->waitForExit(5s)) << "still running after the time limit";
    const auto end = firstEvent(events(), "end");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->text, "time-limit");
}

// Scripts with a mistake are refused before the server listens.
struct BadScript {
    const char* name;
    const char* text;
    const char* error;
};

class ChaosScriptErrors : public ::testing::TestWithParam<BadScript> {};

TEST_P(ChaosScriptErrors, AreRefusedWithTheirLine) {
    // Calls the parser directly; no server is started.
    const chaos::ChaosScript script = chaos::parseChaosScript(GetParam().text);
    EXPECT_EQ(script.error, GetParam().error);
    // One mistake voids the whole script: "wait 10" in the first case is valid, yet it leaves no
    // step behind.
    EXPECT_TRUE(script.steps.empty());
}

// Line numbers count from 1 and include comment lines, as BadEscape shows. A repeat that is never
// closed is reported at its own line, not at the end of the script.
INSTANTIATE_TEST_SUITE_P(
    Chaos, ChaosScriptErrors,
    ::testing::Values(
        BadScript{"UnknownAction", "wait 10\nexplode\n", "line 2: unknown action \"explode\""},
        BadScript{"WaitWithoutNumber", "wait\n", "line 1: wait needs a whole number"},
        BadScript{"NegativeDelay", "answer-delay -5\n",
                  "line 1: answer-delay needs a whole number"},
        BadScript{"TimeoutNotANumber", "wait-login soon\n",
                  "line 1: wait-login needs a whole number"},
        BadScript{"ArgumentWhereNoneBelongs", "reset now\n", "line 1: reset takes no argument"},
        BadScript{"BadEscape", "# comment\nsend a\\qb\n", "line 2: unknown escape \\q"},
        BadScript{"EndWithoutRepeat", "end\n", "line 1: end without repeat"},
        BadScript{"RepeatWithoutEnd", "repeat 2\nwait 1\n", "line 1: repeat without end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChaosScript, TextKeepsItsBlanksAndSendEndsItWithCrLf) {
    const chaos::ChaosScript script =
        chaos::parseChaosScript("send 320:x 0 \nraw a\\r\\nb\nwait-login\nwait-accept 250\r\n");
    // The steps are indexed below, so a failed parse has to stop the test here.
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_EQ(script.steps.size(), 4u);
    EXPECT_EQ(script.steps[0].bytes, "320:x 0 \r\n");
    EXPECT_EQ(script.steps[1].bytes, "a\r\nb");
    // Without an argument the number stays unset, which keeps it apart from a given 0.
    EXPECT_FALSE(script.steps[2].number);
    // The script line ends in CR LF, and the CR must not spoil the number.
    EXPECT_EQ(script.steps[3].number, 250u);
}

}  // namespace
}  // namespace lw::e2e
