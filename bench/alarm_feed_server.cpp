/*
 * One thread runs a poll loop over the listening socket and at most one client. Each round fill()
 * queues alarm lines in m_output as far as the plan allows and flush() sends what the socket
 * takes; after the poll, readClient() answers handshake lines and acceptClient() swaps in a newer
 * connection. While the thread runs, the sockets, both buffers and m_loggedIn are its own and need
 * no lock. m_planMutex guards the plan that release() sets from outside, and the counters are
 * atomics so that other threads can read them.
 */
#include "alarm_feed_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "sim_handshake.h"

namespace lw::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Little is kept back in this process: an alarm's time is taken just before it goes out.
constexpr std::size_t kOutputLow = 16 * 1024;
// Upper bound of a poll, and so roughly the longest that a set m_stop or a newly released plan
// goes unnoticed.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
// Waiting for the receivers to make room in the window.
constexpr auto kWindowWait = std::chrono::microseconds(500);

// Reads errno, so it has to be called before another library call can change it.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The whole text has to be a number: from_chars stops at the first foreign character, so for "12x"
// end falls short and the result is false.
bool parseNumber(std::string_view text, std::int64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

std::string feedText(std::int64_t number, std::int64_t sentNanos) {
    return "LW " + std::to_string(number) + " " + std::to_string(sentNanos);
}

std::optional<FeedStamp> parseFeedText(std::string_view text) {
    if (!text.starts_with("LW ")) {
        return std::nullopt;
    }
    // From "LW 42 1000" this leaves "42 1000": blank is 2, number becomes 42 and sentNanos 1000. A
    // further blank makes the second parseNumber() fail.
    text.remove_prefix(3);
    const auto blank = text.find(' ');
    FeedStamp stamp;
    if (blank == std::string_view::npos || !parseNumber(text.substr(0, blank), stamp.number) ||
        !parseNumber(text.substr(blank + 1), stamp.sentNanos)) {
        return std::nullopt;
    }
    return stamp;
}

// Number 1234 gets address 1000234, since 1234 % 1000 is 234.
std::string feedLine(std::int64_t number, std::int64_t sentNanos) {
    // 1000 addresses in turn, function 3 (sub-address D), the text as hexadecimal pairs.
    return "320:2010-12-13 1 " + std::to_string(1000000 + number % 1000) + " 3 " +
           sim::hexPairs(feedText(number, sentNanos)) + "\r\n";
}

AlarmFeedServer::AlarmFeedServer() {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        throw failure("socket");
    }
    // The port stays 0, so the kernel picks a free one, and getsockname() writes it back into
    // address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 4) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Built before close(), which may overwrite errno.
        const auto error = failure("listen on 127.0.0.1");
        ::close(m_listenFd);
        throw error;
    }
    m_port = ntohs(address.sin_port);
    // Started last, when the socket already listens and m_port is set.
    m_thread = std::thread([this] { run(); });
}

AlarmFeedServer::~AlarmFeedServer() {
    // The thread has to end before the sockets are closed, since it uses them without a lock.
    m_stop = true;
    m_thread.join();
    dropClient();
    ::close(m_listenFd);
}

void AlarmFeedServer::release(FeedPlan plan) {
    std::lock_guard lock(m_planMutex);
    m_plan = std::move(plan);
    // The rate counts from this number and this moment, so alarms sent under an earlier plan do
    // not shift the due times of the new one.
    m_planStart = m_next;
    m_planAt = Clock::now();
}

void AlarmFeedServer::run() {
    while (!m_stop) {
        fill();
        if (!flush()) {
            dropClient();
        }
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}};
        // POLLOUT is asked for only while output waits; otherwise a socket with room would end
        // every poll at once.
        if (m_clientFd >= 0) {
            fds.push_back(
                {m_clientFd, static_cast<short>(POLLIN | (m_output.empty() ? 0 : POLLOUT)), 0});
        }
        const auto wait = nextWait();
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        if (::ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("leitwerk-gateway-bench: poll");
            return;
        }
        // The client comes before the listener: acceptClient() replaces m_clientFd, while fds[1]
        // still describes the old connection.
        if (fds.size() > 1 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
            !readClient()) {
            dropClient();
        }
        if ((fds[0].revents & POLLIN) != 0) {
            acceptClient();
        }
    }
}

std::chrono::nanoseconds AlarmFeedServer::nextWait() {
    if (!m_loggedIn || !m_output.empty()) {
        return kIdleWait;  // a receive or room in the socket wakes the poll earlier
    }
    std::lock_guard lock(m_planMutex);
    if (m_next >= m_plan.upTo) {
        return kIdleWait;
    }
    if (m_plan.rate <= 0) {
        return kWindowWait;
    }
    // At rate 50, the sixth alarm of a plan (m_next - m_planStart = 5) is due 5 * 1e9 / 50 ns =
    // 100 ms after the release. The clamp gives 0 for an overdue alarm and kIdleWait for a distant
    // one.
    const auto due = m_planAt + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                    static_cast<double>(m_next - m_planStart) * 1e9 / m_plan.rate));
    return std::clamp<std::chrono::nanoseconds>(due - Clock::now(), std::chrono::nanoseconds(0),
                                                kIdleWait);
}

void AlarmFeedServer::acceptClient() {
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // The newest connection is the client's: an earlier one it has given up.
    dropClient();
    // Without this, Nagle's algorithm could hold back short lines and distort the measured times.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    m_clientFd = fd;
    ++m_connections;
}

// Reads until nothing more is waiting. False means that the client closed the connection or the
// read failed, and run() then drops it.
bool AlarmFeedServer::readClient() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_clientFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0) {
            return false;
        }
        if (n < 0) {
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
        m_input.append(buffer, static_cast<std::size_t>(n));
        std::size_t lf = 0;
        while ((lf = m_input.find('\n')) != std::string::npos) {
            // A view into m_input, so the line is erased only after it has been answered. A line
            // still without its LF stays for the next read.
            std::string_view line(m_input.data(), lf);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            const sim::HandshakeAnswer answer = sim::answerClientLine(line, sim::SimAccount{});
            m_output += answer.reply;
            if (answer.loginAccepted) {
                m_loggedIn = true;
                ++m_logins;
            }
            m_input.erase(0, lf + 1);
        }
    }
}

void AlarmFeedServer::fill() {
    if (!m_loggedIn || m_output.size() >= kOutputLow) {
        return;
    }
    std::lock_guard lock(m_planMutex);
    const FeedPlan& plan = m_plan;
    std::int64_t limit = plan.upTo;
    if (plan.rate <= 0) {
        // With received() at 100 and a window of 32, numbers up to 131 may go out. received() is
        // called with m_planMutex held and therefore must not call release().
        limit = std::min(limit, (plan.received ? plan.received() : m_next.load()) + plan.window);
    }
    const auto now = Clock::now();
    // The size is tested before each line, so the last one may take the buffer past kOutputLow.
    // now is read once: alarms that fall due during the loop wait for the next round.
    while (m_next < limit && m_output.size() < kOutputLow) {
        if (plan.rate > 0 &&
            now < m_planAt + std::chrono::nanoseconds(static_cast<std::int64_t>(
                                 static_cast<double>(m_next - m_planStart) * 1e9 / plan.rate))) {
            break;
        }
        m_output += feedLine(m_next, steadyNanos());
        ++m_next;
    }
}

// An emptied buffer and a full socket both count as success; what the socket did not take stays in
// m_output. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
// that would end the process.
bool AlarmFeedServer::flush() {
    while (m_clientFd >= 0 && !m_output.empty()) {
        const ssize_t n =
            ::send(m_clientFd, m_output.data(), m_output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_output.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    return true;
}

// Also works without a client. m_next is left alone, so the numbers go on with the next client,
// which gets alarms only after its own login.
void AlarmFeedServer::dropClient() {
    if (m_clientFd >= 0) {
        ::close(m_clientFd);
        m_clientFd = -1;
    }
    m_input.clear();
    m_output.clear();
    m_loggedIn = false;
}

}  // namespace lw::bench
