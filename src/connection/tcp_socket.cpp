#include "connection/tcp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace lw {

namespace {

// A peer that stops reading must not make the client hoard memory for months; past this the
// connection is dead for all practical purposes and further bytes are dropped.
constexpr std::size_t kMaxPending = 1024 * 1024;

constexpr int kIoFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

bool isTryLater(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

TcpSocket::~TcpSocket() {
    reset();
}

TcpSocket::TcpSocket(TcpSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_failed(std::exchange(other.m_failed, false)),
      m_connected(std::exchange(other.m_connected, false)),
      m_pending(std::move(other.m_pending)) {
    other.m_pending.clear();
}

TcpSocket& TcpSocket::operator=(TcpSocket&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = std::exchange(other.m_fd, -1);
        m_failed = std::exchange(other.m_failed, false);
        m_connected = std::exchange(other.m_connected, false);
        m_pending = std::move(other.m_pending);
        other.m_pending.clear();
    }
    return *this;
}

void TcpSocket::reset() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_failed = false;
    m_connected = false;
    m_pending.clear();
}

bool TcpSocket::open() {
    reset();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return m_fd >= 0;
}

void TcpSocket::connect(std::uint32_t addressNetworkOrder, std::uint16_t port) {
    if (m_fd < 0) {
        return;
    }
    m_failed = false;
    m_connected = false;
    m_pending.clear();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = addressNetworkOrder;
    const int result = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // EINTR and EINPROGRESS both leave the connect running in the background. A failure
    // reported at once (refused on loopback, unreachable network) is consumed by this call,
    // so it is remembered: the kernel would report a mere close on the next receive.
    if (result == 0) {
        m_connected = true;
    } else if (errno != EINPROGRESS && errno != EINTR && errno != EALREADY && errno != EISCONN) {
        m_failed = true;
    }
}

bool TcpSocket::connectionStands() {
    if (m_fd < 0 || m_failed) {
        return false;
    }
    if (m_connected) {
        return true;
    }
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        m_connected = true;
        return true;
    }
    // Not connected: still under way, or failed, which SO_ERROR tells (once).
    int error = 0;
    socklen_t errorLength = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
        m_failed = true;
        m_pending.clear();
    }
    return false;
}

bool TcpSocket::noteFailure(int error) {
    if (isTryLater(error)) {
        return false;
    }
    // EPIPE only says our sending side is shut; any other error is the connection's own
    // failure, which the kernel reports once only, so keep it.
    if (error != EPIPE) {
        m_failed = true;
    }
    m_pending.clear();
    return true;
}

void TcpSocket::flushPending() {
    if (m_fd < 0 || m_failed) {
        m_pending.clear();
        return;
    }
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t n = ::send(m_fd, m_pending.data() + done, m_pending.size() - done, kIoFlags);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && noteFailure(errno)) {
            return;  // pending already dropped
        }
        break;  // the system takes nothing more now
    }
    m_pending.erase(0, done);
}

void TcpSocket::send(std::string_view bytes) {
    if (m_fd < 0 || m_failed || bytes.empty()) {
        return;
    }
    if (m_pending.size() + bytes.size() > kMaxPending) {
        flushPending();
        if (m_pending.size() + bytes.size() > kMaxPending) {
            return;
        }
    }
    m_pending.append(bytes);
    flushPending();
}

ReceiveResult TcpSocket::receive(char* buffer, std::size_t capacity) {
    if (m_fd < 0) {
        return {ReceiveStatus::Error, 0};
    }
    flushPending();
    if (m_failed) {
        return {ReceiveStatus::Error, 0};
    }
    if (!connectionStands()) {
        return {m_failed ? ReceiveStatus::Error : ReceiveStatus::Connecting, 0};
    }
    if (capacity == 0 || buffer == nullptr) {
        return {ReceiveStatus::Nothing, 0};
    }
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, capacity, MSG_DONTWAIT);
        if (n > 0) {
            return {ReceiveStatus::Data, static_cast<std::size_t>(n)};
        }
        if (n == 0) {
            return {ReceiveStatus::Closed, 0};
        }
        if (errno == EINTR) {
            continue;
        }
        if (isTryLater(errno)) {
            return {ReceiveStatus::Nothing, 0};
        }
        m_failed = true;
        m_pending.clear();
        return {ReceiveStatus::Error, 0};
    }
}

}  // namespace lw
