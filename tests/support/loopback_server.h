#pragma once
// The server's side of one connection on 127.0.0.1, driven by the test itself. Bytes sent
// here are waiting at the client as soon as send returns, so tests call the client's tick
// handlers right after it, without waiting for timers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace lw::test {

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
        closeClient();
        ::close(m_listen);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return m_port; }
    std::string portText() const { return std::to_string(m_port); }

    // Takes the next connection; false when none came within the time.
    bool accept(int timeoutMs = 2000) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) {
            return false;
        }
        closeClient();
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Each send must be waiting at the client at once, not held back for a delayed ACK.
        const int on = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return m_client >= 0;
    }

    void send(std::string_view bytes) {
        ::send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    // Everything the client has sent so far, waiting up to timeoutMs for at least minBytes.
    const std::string& received(std::size_t minBytes = 0, int timeoutMs = 2000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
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

    void closeClient() {
        if (m_client >= 0) {
            ::close(m_client);
            m_client = -1;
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
};

}  // namespace lw::test
