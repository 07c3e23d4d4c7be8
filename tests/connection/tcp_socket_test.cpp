#include "connection/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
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
    explicit LoopbackServer(int listenBacklog = 8)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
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

void sendAll(const Fd& fd, std::string_view bytes) {
    ASSERT_EQ(::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Reads from a peer descriptor until `expected` bytes have arrived or the time is up.
std::string readPeer(const Fd& fd, std::size_t expected,
                     std::chrono::milliseconds timeout = 2000ms) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    while (got.size() < expected && Clock::now() < deadline) {
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, 10) == 1) {
            char buffer[512];
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return got;
}

// Polls receive until a result other than Nothing comes or the time is up (then Nothing).
ReceiveResult receiveSomething(TcpSocket& socket, char* buffer, std::size_t capacity,
                               std::chrono::milliseconds timeout = 2000ms) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const ReceiveResult result = socket.receive(buffer, capacity);
        const bool waiting =
            result.status == ReceiveStatus::Nothing || result.status == ReceiveStatus::Connecting;
        if (!waiting || Clock::now() >= deadline) {
            return result;
        }
        std::this_thread::sleep_for(1ms);
    }
}

template <typename F>
std::chrono::microseconds timeOf(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

class TcpSocketTest : public ::testing::Test {
  protected:
    // A client connected to the server, and the server's side of the connection.
    void connectPair() {
        ASSERT_TRUE(client.open());
        client.connect(kLoopback, server.port());
        peer = server.accept();
        ASSERT_GE(peer.get(), 0);
    }

    LoopbackServer server;
    TcpSocket client;
    Fd peer;
    char buffer[1024] = {};
};

TEST_F(TcpSocketTest, DeliversDataBothWaysAndReportsNothingWhileIdle) {
    ASSERT_TRUE(client.open());
    const auto connectTime = timeOf([&] { client.connect(kLoopback, server.port()); });
    EXPECT_LT(connectTime, 50ms);
    // The client's first line goes out in the same tick as the connect.
    client.send("210\r\n");
    const ReceiveStatus first = client.receive(buffer, sizeof buffer).status;
    EXPECT_TRUE(first == ReceiveStatus::Nothing || first == ReceiveStatus::Connecting);

    peer = server.accept();
    ASSERT_GE(peer.get(), 0);
    EXPECT_EQ(readPeer(peer, 5), "210\r\n");
    EXPECT_EQ(client.receive(buffer, sizeof buffer).status, ReceiveStatus::Nothing);

    sendAll(peer, "100 Greeting\r\n");
    const ReceiveResult result = receiveSomething(client, buffer, sizeof buffer);
    ASSERT_EQ(result.status, ReceiveStatus::Data);
    EXPECT_EQ(std::string(buffer, result.count), "100 Greeting\r\n");
    EXPECT_EQ(client.receive(buffer, sizeof buffer).status, ReceiveStatus::Nothing);
}

TEST_F(TcpSocketTest, ReceiveNeverWritesBeyondCapacityAndLosesNothing) {
    std::string sent;
    for (int i = 0; i < 3000; ++i) {
        sent.push_back(static_cast<char>('A' + i % 26));
    }
    for (const std::size_t capacity : {std::size_t{1024}, std::size_t{7}}) {
        SCOPED_TRACE(capacity);
        connectPair();
        sendAll(peer, sent);
        peer.close();
        std::vector<char> area(capacity + 64, '#');
        std::string got;
        for (;;) {
            const ReceiveResult result = receiveSomething(client, area.data(), capacity);
            if (result.status != ReceiveStatus::Data) {
                EXPECT_EQ(result.status, ReceiveStatus::Closed);
                break;
            }
            ASSERT_GT(result.count, 0u);
            ASSERT_LE(result.count, capacity);
            got.append(area.data(), result.count);
        }
        EXPECT_EQ(got, sent);
        EXPECT_EQ(std::string(area.begin() + static_cast<long>(capacity), area.end()),
                  std::string(64, '#'));
    }
}

TEST_F(TcpSocketTest, OrderlyCloseByThePeerReportsClosedEveryTime) {
    connectPair();
    sendAll(peer, "last\r\n");
    peer.close();

    ReceiveResult result = receiveSomething(client, buffer, sizeof buffer);
    ASSERT_EQ(result.status, ReceiveStatus::Data);  // data before the close still arrives
    for (int i = 0; i < 3; ++i) {
        result = receiveSomething(client, buffer, sizeof buffer);
        EXPECT_EQ(result.status, ReceiveStatus::Closed);
        EXPECT_EQ(result.count, 0u);
    }
}

TEST(TcpSocketConnectTest, RefusedConnectReportsErrorAndKeepsReportingIt) {
    LoopbackServer nobodyListens(-1);
    // The refusal may be met first by a receive or by the send of the first line.
    for (const bool sendFirst : {false, true}) {
        SCOPED_TRACE(sendFirst ? "line sent right after connect" : "receive only");
        TcpSocket socket;
        ASSERT_TRUE(socket.open());
        socket.connect(kLoopback, nobodyListens.port());
        if (sendFirst) {
            socket.send("210\r\n");
        }
        char buffer[1024];
        EXPECT_EQ(receiveSomething(socket, buffer, sizeof buffer).status, ReceiveStatus::Error);
        // The kernel reports the refusal once and then only a closed connection; the
        // supervision must go on seeing a failure so that it rebuilds the connection.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(socket.receive(buffer, sizeof buffer).status, ReceiveStatus::Error);
        }
    }
}

// A server whose queue of waiting connections is full drops further connection requests
// without an answer, as a dead host would: connect must return at once all the same, and
// a line sent meanwhile must leave once the connection stands.
TEST(TcpSocketConnectTest, ConnectToAServerThatDoesNotAnswerNeverWaitsAndKeepsTheLine) {
    LoopbackServer busy(0);
    // One connection that is never accepted fills the queue.
    Fd first(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = kLoopback;
    address.sin_port = htons(busy.port());
    ASSERT_EQ(::connect(first.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    char buffer[1024];

    TcpSocket waiting;
    ASSERT_TRUE(waiting.open());
    EXPECT_LT(timeOf([&] { waiting.connect(kLoopback, busy.port()); }), 50ms);
    EXPECT_LT(timeOf([&] { waiting.send("210\r\n"); }), 50ms);
    EXPECT_EQ(waiting.pendingSendBytes(), 5u);
    // Still connecting, which is not "nothing has arrived": nothing can have.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(waiting.receive(buffer, sizeof buffer).status, ReceiveStatus::Connecting);
        EXPECT_FALSE(waiting.connectionStands());
        std::this_thread::sleep_for(5ms);
    }

    // Make room: the waiting client's next connection request (about a second later) gets in.
    Fd firstPeer = busy.accept();
    ASSERT_GE(firstPeer.get(), 0);
    Fd waitingPeer;
    const auto deadline = Clock::now() + 10s;
    while (waitingPeer.get() < 0 && Clock::now() < deadline) {
        waitingPeer = busy.accept(10ms);
        waiting.flushPending();
    }
    ASSERT_GE(waitingPeer.get(), 0);
    std::string got;
    while (got.size() < 5 && Clock::now() < deadline) {
        waiting.flushPending();
        got += readPeer(waitingPeer, 5 - got.size(), 10ms);
    }
    EXPECT_EQ(got, "210\r\n");
    EXPECT_EQ(waiting.pendingSendBytes(), 0u);
}

TEST_F(TcpSocketTest, SendAfterThePeerClosedDoesNotKillTheProcess) {
    // Restore the default action, which would end the process on a broken pipe.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    connectPair();
    peer.close();
    ASSERT_EQ(receiveSomething(client, buffer, sizeof buffer).status, ReceiveStatus::Closed);
    for (int i = 0; i < 5; ++i) {
        client.send("202\r\n");  // the first draws a reset, the later ones hit a dead pipe
        std::this_thread::sleep_for(10ms);
    }
    const ReceiveStatus after = client.receive(buffer, sizeof buffer).status;
    EXPECT_TRUE(after == ReceiveStatus::Error || after == ReceiveStatus::Closed);
    std::signal(SIGPIPE, previous);
}

TEST_F(TcpSocketTest, ResetAndReopenReleaseThePreviousConnection) {
    const std::vector<std::pair<const char*, std::function<void(TcpSocket&)>>> cases = {
        {"reset", [](TcpSocket& s) { s.reset(); }},
        {"open again", [](TcpSocket& s) { ASSERT_TRUE(s.open()); }},
    };
    for (const auto& [name, release] : cases) {
        SCOPED_TRACE(name);
        connectPair();
        release(client);
        EXPECT_EQ(readPeer(peer, 1), "");  // the peer sees the end of the connection
        char c = 0;
        EXPECT_EQ(::recv(peer.get(), &c, 1, MSG_DONTWAIT), 0);
    }
}

TEST(TcpSocketLifecycleTest, ClosedSocketIsHarmlessAndOpenSocketIsNonBlockingCloseOnExec) {
    char buffer[16];
    TcpSocket socket;
    EXPECT_FALSE(socket.isOpen());
    EXPECT_EQ(socket.receive(buffer, sizeof buffer).status, ReceiveStatus::Error);
    socket.connect(kLoopback, 9);
    socket.send("lost\r\n");
    EXPECT_EQ(socket.pendingSendBytes(), 0u);

    ASSERT_TRUE(socket.open());
    EXPECT_TRUE(socket.isOpen());
    EXPECT_NE(::fcntl(socket.nativeHandle(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(socket.nativeHandle(), F_GETFD) & FD_CLOEXEC, 0);

    TcpSocket moved(std::move(socket));
    EXPECT_TRUE(moved.isOpen());
    EXPECT_FALSE(socket.isOpen());  // NOLINT(bugprone-use-after-move): moved-from state is defined

    moved.reset();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(moved.receive(buffer, sizeof buffer).status, ReceiveStatus::Error);
}

}  // namespace
}  // namespace lw
