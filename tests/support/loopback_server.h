#pragma once
// The server's side of one connection on 127.0.0.1, driven by the test itself. The client's
// socket does its work in the event loop, so with a client to watch, send, closeClient and
// resetClient give that loop turns until the client has the bytes or has seen the end: tests
// call the client's tick handlers right after them, without waiting for timers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace lw::test {

// One turn of the event loop for the sockets: a connect completes, held bytes go out, arrived
// ones are read. The program's timers do not fire meanwhile; tests call the tick handlers
// themselves.
inline void runSocketEvents() {
    class HoldTimers final : public QObject {
      public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            return event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) != nullptr;
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    HoldTimers hold;
    app->installEventFilter(&hold);
    QCoreApplication::processEvents();
    app->removeEventFilter(&hold);
}

// Gives the event loop turns until done() holds or the time is up.
inline void runSocketEventsUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        runSocketEvents();
        if (done() || std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// How the test's client stands, as far as the server's calls wait for it.
struct ClientView {
    // Bytes the client has read from its connection so far.
    std::function<std::int64_t()> bytesArrived;
    // The client reads no more: it has no connection, has seen its end, or holds as much as
    // it reads ahead.
    std::function<bool()> stopped;
};

class LoopbackServer {
  public:
    LoopbackServer() : m_listen(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackServer() {
        // The watched client may be gone already.
        if (m_client >= 0) {
            ::close(m_client);
        }
        if (m_listen >= 0) {
            ::close(m_listen);
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // From now on send, closeClient and resetClient wait for this client.
    void watchClient(ClientView client) { m_watched = std::move(client); }

    std::uint16_t port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }

    // Takes the next connection; false when none came within the time.
    bool accept(int timeoutMs = 2000) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) {
            return false;
        }
        if (m_client >= 0) {
            ::close(m_client);
        }
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Each send must be waiting at the client at once, not held back for a delayed ACK.
        const int on = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return m_client >= 0;
    }

    // Returns once the watched client has read the bytes (or reads no more).
    void send(std::string_view bytes) {
        const std::int64_t before = m_watched.bytesArrived ? m_watched.bytesArrived() : 0;
        const ssize_t sent = ::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0 && m_watched.bytesArrived) {
            runSocketEventsUntil(
                [&] { return m_watched.bytesArrived() >= before + sent || m_watched.stopped(); });
        }
    }

    // Everything the client has sent so far, waiting up to timeoutMs for at least minBytes.
    const std::string& received(std::size_t minBytes = 0, int timeoutMs = 2000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The client's socket sends what it holds in its event loop.
            runSocketEvents();
            pollfd p{m_client, POLLIN, 0};
            const bool enough = m_received.size() >= minBytes;
            if (::poll(&p, 1, enough ? 0 : 5) == 1) {
                char buffer[4096];
                const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
                if (n > 0) {
                    m_received.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (enough || std::chrono::steady_clock::now() >= deadline) {
                return m_received;
            }
        }
    }

    // Returns once the watched client has seen the close (or reads no more).
    void closeClient() {
        if (m_client < 0) {
            return;
        }
        ::close(m_client);
        m_client = -1;
        if (m_watched.stopped) {
            runSocketEventsUntil(m_watched.stopped);
        }
    }

    // Drops the connection with a reset: the client sees a broken connection, not a close.
    void resetClient() {
        linger hard{1, 0};
        ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeClient();
    }

    // Stops listening: further connects are refused.
    void stopListening() {
        ::close(m_listen);
        m_listen = -1;
    }

  private:
    int m_listen;
    int m_client = -1;
    std::uint16_t m_port = 0;
    std::string m_received;
    ClientView m_watched;
};

}  // namespace lw::test
