#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lw::tools {

namespace {

constexpr int kBacklog = 16;

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

std::string lastError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A free port, found by letting the kernel pick one.
std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

}  // namespace

LoopbackListener::~LoopbackListener() {
    closeFiller();
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string LoopbackListener::start(std::uint16_t port) {
    // The port is bound by number even when the kernel chose it: only a port bound by number
    // stays ours while the socket does not listen.
    if (port == 0 && (port = freePort()) == 0) {
        return lastError("no free port");
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return lastError("socket");
    }
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = loopback(port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, kBacklog) != 0) {
        return lastError("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    m_port = port;
    m_mode = Mode::Open;
    return {};
}

bool LoopbackListener::open() {
    if (m_mode == Mode::Blackhole) {
        dropQueued();
        closeFiller();
    }
    // listen on a listening socket only sets the backlog anew.
    if (::listen(m_fd, kBacklog) != 0) {
        return false;
    }
    m_mode = Mode::Open;
    return true;
}

bool LoopbackListener::refuse() {
    closeFiller();
    // Stops listening and resets whatever waits in the queue; the port stays bound.
    if (m_mode != Mode::Refusing && ::shutdown(m_fd, SHUT_RD) != 0) {
        return false;
    }
    m_mode = Mode::Refusing;
    return true;
}

bool LoopbackListener::blackhole() {
    if (m_mode == Mode::Blackhole) {
        return true;
    }
    if (::listen(m_fd, 0) != 0) {
        return false;
    }
    // Connections completed before: a switched-off host answers none of them.
    dropQueued();
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_port);
    if (m_filler < 0 ||
        (::connect(m_filler, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
         errno != EINPROGRESS)) {
        closeFiller();
        ::listen(m_fd, kBacklog);
        return false;
    }
    m_mode = Mode::Blackhole;
    return true;
}

int LoopbackListener::accept() {
    if (m_mode != Mode::Open) {
        return -1;
    }
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

void LoopbackListener::dropQueued() {
    int fd = -1;
    while ((fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0 ||
           errno == EINTR) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void LoopbackListener::closeFiller() {
    if (m_filler >= 0) {
        ::close(m_filler);
        m_filler = -1;
    }
}

}  // namespace lw::tools
