#include "connection/server_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// A plain blocking descriptor that closes itself.
class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    void close() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

  private:
    int m_fd;
};

// A server socket on 127.0.0.1 with a free port; with listenBacklog < 0 it is bound but does
// not listen, so connects to its port are refused and no other program can take the port.
class LoopbackServer {
  public:
    explicit LoopbackServer(int listenBacklog = 8, int receiveBuffer = 0)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (receiveBuffer > 0) {
            // Accepted connections inherit it: a peer that reads nothing fills up soon.
            ::setsockopt(m_fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = kLoopback;
        EXPECT_EQ(::bind(m_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listenBacklog >= 0) {
            EXPECT_EQ(::listen(m_fd.get(), listenBacklog), 0);
        }
        socklen_t length = sizeof address;
        ::getsockname(m_fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    std::uint16_t port() const { return m_port; }

    // The next connection, or an invalid Fd after the timeout.
    Fd accept(std::chrono::milliseconds timeout = 2000ms) {
        pollfd p{m_fd.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) != 1) {
            return Fd();
        }
        return Fd(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

  private:
    Fd m_fd;
    std::uint16_t m_port = 0;
};

// The client's socket does its work in the event loop, between the handlers' calls.
void turn() {
    QCoreApplication::processEvents();
}

void sendAll(const Fd& fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads from a peer descriptor until `expected` bytes have arrived or the time is up; with
// events, the client's event loop turns meanwhile.
std::string readPeer(const Fd& fd, std::size_t expected, std::chrono::milliseconds timeout = 2000ms,
                     bool events = true) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    while (got.size() < expected && Clock::now() < deadline) {
        if (events) {
            turn();
        }
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, 2) == 1) {
            char buffer[4096];
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return got;
}

// Turns the event loop and receives until a result other than Nothing or Connecting comes or
// the time is up (then the last result).
ReceiveStatus receiveSomething(ServerLink& link, std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const ReceiveStatus status = link.receive();
        const bool waiting =
            status == ReceiveStatus::Nothing || status == ReceiveStatus::Connecting;
        if (!waiting || Clock::now() >= deadline) {
            return status;
        }
        turn();
        std::this_thread::sleep_for(1ms);
    }
}

template <typename F>
std::chrono::microseconds timeOf(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

class ServerLinkTest : public ::testing::Test {
  protected:
    // A client connected to the server, and the server's side of the connection.
    void connectPair() {
        ASSERT_TRUE(link.openSocket());
        link.connectTo(kLoopback, server.port());
        peer = server.accept();
        ASSERT_GE(peer.get(), 0);
        const auto deadline = Clock::now() + 2s;
        while (!link.connected() && Clock::now() < deadline) {
            turn();
        }
        ASSERT_TRUE(link.connected());
    }

    // Every complete line the client has received so far, taken from its input.
    std::string takeLines() {
        std::string lines;
        while (link.input().hasLine()) {
            lines += link.input().takeLine();
        }
        return lines;
    }

    LoopbackServer server;
    ProgramState state;
    ServerLink link{state};
    Fd peer;
};

TEST_F(ServerLinkTest, DeliversDataBothWaysAndReportsNothingWhileIdle) {
    int arrivals = 0;
    QObject::connect(&link, &ServerLink::dataArrived, [&] { ++arrivals; });
    ASSERT_TRUE(link.openSocket());
    EXPECT_LT(timeOf([&] { link.connectTo(kLoopback, server.port()); }), 50ms);
    // The client's first line goes out in the same tick as the connect.
    EXPECT_LT(timeOf([&] { link.sendLine("210"); }), 50ms);
    const ReceiveStatus first = link.receive();
    EXPECT_TRUE(first == ReceiveStatus::Nothing || first == ReceiveStatus::Connecting);
    EXPECT_EQ(state.ReceivedCount, 0);

    peer = server.accept();
    ASSERT_GE(peer.get(), 0);
    // It leaves once the connection stands, without a receive to push it.
    EXPECT_EQ(readPeer(peer, 5), "210\r\n");
    EXPECT_TRUE(link.connected());
    EXPECT_EQ(link.receive(), ReceiveStatus::Nothing);
    EXPECT_EQ(state.ReceivedCount, 0);
    EXPECT_EQ(arrivals, 0);

    sendAll(peer, "100 Greeting\r\n");
    ASSERT_EQ(receiveSomething(link), ReceiveStatus::Data);
    EXPECT_EQ(state.ReceivedCount, 14);
    EXPECT_EQ(link.bytesArrived(), 14);
    EXPECT_EQ(link.bytesWaiting(), 0);
    EXPECT_GE(arrivals, 1);
    EXPECT_EQ(takeLines(), "100 Greeting\r\n");
    EXPECT_EQ(link.receive(), ReceiveStatus::Nothing);
    EXPECT_EQ(state.ReceivedCount, 0);

    // Once the connection stands, a line leaves at once, with no turn of the event loop.
    link.sendLine("202");
    EXPECT_EQ(readPeer(peer, 5, 2000ms, false), "202\r\n");
    EXPECT_EQ(link.unsentBytes(), 0);
}

struct VolumeCase {
    const char* name;
    int lines;
};

class ServerLinkVolume : public ServerLinkTest, public ::testing::WithParamInterface<VolumeCase> {};

// However much arrives at once, one receive takes at most 1024 bytes, and every byte comes
// through once, in order, before the close is reported.
TEST_P(ServerLinkVolume, ReceiveNeverTakesMoreThanItsBufferAndLosesNothing) {
    std::string sent;
    for (int i = 0; i < GetParam().lines; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%08d\r\n", i);
        sent += line;
    }
    connectPair();
    // From a thread of its own: more than the socket buffers hold waits for the receives.
    std::thread sender([&] {
        sendAll(peer, sent);
        peer.close();
    });
    std::string got;
    std::chrono::microseconds slowest{0};
    ReceiveStatus status = ReceiveStatus::Nothing;
    const auto deadline = Clock::now() + 20s;
    while (Clock::now() < deadline) {
        slowest = std::max(slowest, timeOf([&] { status = link.receive(); }));
        if (status == ReceiveStatus::Data) {
            ASSERT_GT(state.ReceivedCount, 0);
            ASSERT_LE(state.ReceivedCount, static_cast<int>(ServerLink::kReceiveBufferSize));
            got += takeLines();
        } else if (status == ReceiveStatus::Nothing) {
            turn();
        } else {
            break;
        }
    }
    sender.join();
    EXPECT_EQ(status, ReceiveStatus::Closed);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "bytes lost, doubled or out of order";
    EXPECT_EQ(link.input().pendingBytes(), 0u);
    EXPECT_LT(slowest, 50ms);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLinkVolume,
                         ::testing::Values(VolumeCase{"ThreeReceives", 300},
                                           // Far beyond what is read ahead of the receives.
                                           VolumeCase{"ThreeHundredKilobytes", 30 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerLinkTest, OrderlyCloseByThePeerReportsClosedEveryTimeAfterTheData) {
    int ends = 0;
    QObject::connect(&link, &ServerLink::ended, [&] { ++ends; });
    connectPair();
    sendAll(peer, "last\r\n");
    peer.close();

    ASSERT_EQ(receiveSomething(link), ReceiveStatus::Data);  // data before the close arrives
    EXPECT_EQ(takeLines(), "last\r\n");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(receiveSomething(link), ReceiveStatus::Closed);
        EXPECT_EQ(state.ReceivedCount, 0);
    }
    EXPECT_TRUE(link.hasEnded());
    EXPECT_EQ(ends, 1);
}

TEST(ServerLinkConnectTest, RefusedConnectReportsErrorAndKeepsReportingIt) {
    LoopbackServer nobodyListens(-1);
    // The refusal may be met first by a receive or by the send of the first line.
    for (const bool sendFirst : {false, true}) {
        SCOPED_TRACE(sendFirst ? "line sent right after connect" : "receive only");
        ProgramState state;
        ServerLink link(state);
        ASSERT_TRUE(link.openSocket());
        link.connectTo(kLoopback, nobodyListens.port());
        if (sendFirst) {
            link.sendLine("210");
        }
        EXPECT_EQ(receiveSomething(link), ReceiveStatus::Error);
        EXPECT_EQ(state.ReceivedCount, -1);
        // The supervision must go on seeing a failure so that it rebuilds the connection.
        for (int i = 0; i < 3; ++i) {
            turn();
            EXPECT_EQ(link.receive(), ReceiveStatus::Error);
        }
        EXPECT_FALSE(link.connected());
        EXPECT_TRUE(link.hasEnded());
        EXPECT_EQ(link.unsentBytes(), 0);
    }
}

// A server whose queue of waiting connections is full drops further connection requests
// without an answer, as a dead host would: connect must return at once all the same, and
// a line sent meanwhile must leave once the connection stands.
TEST(ServerLinkConnectTest, ConnectToAServerThatDoesNotAnswerNeverWaitsAndKeepsTheLine) {
    LoopbackServer busy(0);
    // One connection that is never accepted fills the queue.
    Fd first(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    address.sin_port = htons(busy.port());
    ASSERT_EQ(::connect(first.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    ProgramState state;
    ServerLink waiting(state);
    ASSERT_TRUE(waiting.openSocket());
    EXPECT_LT(timeOf([&] { waiting.connectTo(kLoopback, busy.port()); }), 50ms);
    EXPECT_LT(timeOf([&] { waiting.sendLine("210"); }), 50ms);
    EXPECT_EQ(waiting.unsentBytes(), 5);
    // Still connecting, which is not "nothing has arrived": nothing can have.
    for (int i = 0; i < 20; ++i) {
        turn();
        ASSERT_EQ(waiting.receive(), ReceiveStatus::Connecting);
        EXPECT_EQ(state.ReceivedCount, 0);
        EXPECT_FALSE(waiting.connected());
        std::this_thread::sleep_for(5ms);
    }

    // Make room: the waiting client's next connection request (about a second later) gets in.
    Fd firstPeer = busy.accept();
    ASSERT_GE(firstPeer.get(), 0);
    Fd waitingPeer;
    const auto deadline = Clock::now() + 10s;
    while (waitingPeer.get() < 0 && Clock::now() < deadline) {
        waitingPeer = busy.accept(10ms);
        turn();
    }
    ASSERT_GE(waitingPeer.get(), 0);
    EXPECT_EQ(readPeer(waitingPeer, 5, 5s), "210\r\n");
    EXPECT_EQ(waiting.unsentBytes(), 0);
    EXPECT_TRUE(waiting.connected());
}

struct DeadPeerCase {
    const char* name;
    bool closeSeenFirst;  // the client has reported Closed before it sends
};

class SendToADeadPeer : public ServerLinkTest,
                        public ::testing::WithParamInterface<DeadPeerCase> {};

// A write to a connection the peer has dropped raises SIGPIPE, whose default action ends the
// process. Qt sets it to be ignored, process-wide, before its first write to a socket; nothing
// of the program may set it back to the default.
TEST_P(SendToADeadPeer, DoesNotKillTheProcess) {
    connectPair();
    peer.close();
    if (GetParam().closeSeenFirst) {
        ASSERT_EQ(receiveSomething(link), ReceiveStatus::Closed);
    } else {
        std::this_thread::sleep_for(20ms);  // the close has arrived, unread
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_LT(timeOf([&] { link.sendLine("202"); }), 50ms);
        std::this_thread::sleep_for(10ms);  // the first draws a reset, the later ones a dead pipe
    }
    const ReceiveStatus after = receiveSomething(link);
    EXPECT_TRUE(after == ReceiveStatus::Error || after == ReceiveStatus::Closed);
}

INSTANTIATE_TEST_SUITE_P(Cases, SendToADeadPeer,
                         ::testing::Values(DeadPeerCase{"BeforeTheCloseIsSeen", false},
                                           DeadPeerCase{"AfterTheCloseIsSeen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A peer that reads nothing must not make the client hold more than the cap; lines beyond it
// are dropped whole, so that what does go out is always complete lines in their order.
TEST(ServerLinkSendTest, PeerThatStopsReadingCostsAtMostTheCapAndGetsWholeLines) {
    LoopbackServer server(8, 4096);
    ProgramState state;
    ServerLink link(state);
    ASSERT_TRUE(link.openSocket());
    link.connectTo(kLoopback, server.port());
    Fd peer = server.accept();
    ASSERT_GE(peer.get(), 0);
    const std::size_t kLineBytes = 64 * 1024;
    const int kLines = 256;  // 16 MiB, far more than the socket buffers and the cap
    std::int64_t mostHeld = 0;
    for (int i = 0; i < kLines; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%06d", i);
        const std::string line = number + std::string(kLineBytes - 6 - 2, 'x');
        EXPECT_LT(timeOf([&] { link.sendLine(line); }), 50ms);
        turn();
        mostHeld = std::max(mostHeld, link.unsentBytes());
        ASSERT_LE(link.unsentBytes(), ServerLink::kMaxUnsentBytes);
    }
    EXPECT_GT(mostHeld, ServerLink::kMaxUnsentBytes / 2) << "the cap was never reached";

    // The peer reads now: what comes is whole lines with rising numbers, fewer than were sent.
    std::string got;
    for (std::string more = "x"; !more.empty();) {
        more = readPeer(peer, std::string::npos, 300ms);
        got += more;
    }
    ASSERT_EQ(got.size() % kLineBytes, 0u) << "a line went out in part";
    ASSERT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), kLines * kLineBytes);
    int last = -1;
    for (std::size_t at = 0; at < got.size(); at += kLineBytes) {
        const int number = std::stoi(got.substr(at, 6));
        EXPECT_GT(number, last);
        last = number;
        EXPECT_EQ(got.substr(at + kLineBytes - 2, 2), "\r\n");
    }
}

struct ReleaseCase {
    const char* name;
    std::function<void(ServerLink&)> release;
    bool inputForgotten;
};

class ReleaseThePreviousConnection : public ServerLinkTest,
                                     public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleaseThePreviousConnection, PeerSeesTheEnd) {
    connectPair();
    sendAll(peer, "300:2010-12-13 1 1");  // an unfinished line, kept as pending input
    ASSERT_EQ(receiveSomething(link), ReceiveStatus::Data);
    GetParam().release(link);
    EXPECT_EQ(readPeer(peer, 1), "");  // the peer sees the end of the connection
    char c = 0;
    EXPECT_EQ(::recv(peer.get(), &c, 1, MSG_DONTWAIT), 0);
    EXPECT_EQ(link.input().pendingBytes() == 0, GetParam().inputForgotten);
    EXPECT_FALSE(link.connected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseThePreviousConnection,
    ::testing::Values(ReleaseCase{"Reset", [](ServerLink& l) { l.resetLibrary(); }, true},
                      ReleaseCase{"OpenAgain", [](ServerLink& l) { ASSERT_TRUE(l.openSocket()); },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerLinkLifecycleTest, WithoutASocketEverythingIsHarmless) {
    ProgramState state;
    ServerLink link(state);
    EXPECT_FALSE(link.socketOpen());
    EXPECT_EQ(link.receive(), ReceiveStatus::Error);
    EXPECT_EQ(state.ReceivedCount, -1);
    link.connectTo(kLoopback, 9);
    link.sendLine("lost");
    EXPECT_FALSE(link.socketOpen());
    EXPECT_EQ(link.unsentBytes(), 0);

    ASSERT_TRUE(link.openSocket());
    EXPECT_TRUE(link.socketOpen());
    // Open but not yet connecting: nothing can have arrived, and a line has nowhere to go.
    EXPECT_EQ(link.receive(), ReceiveStatus::Connecting);
    EXPECT_EQ(state.ReceivedCount, 0);
    link.sendLine("lost");
    EXPECT_EQ(link.unsentBytes(), 0);
    EXPECT_FALSE(link.connected());

    link.resetLibrary();
    EXPECT_FALSE(link.socketOpen());
    EXPECT_EQ(link.receive(), ReceiveStatus::Error);
}

}  // namespace
}  // namespace lw
