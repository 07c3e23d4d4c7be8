/*
 * Does the socket and signal work for servers that run one poll loop on one thread. A stop signal
 * only sets a flag and cuts the wait short; the loop learns of it through requested(). What a
 * client sends goes to the record file first and then into Peer::input, from which whole lines are
 * cut for the callback. What it is to receive stays in Peer::output until the socket takes it. A
 * closed peer is marked by fd -1.
 */
#include "scripted_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lw::tools {

namespace {

// Set once and not cleared again: after the first signal, requested() stays true for the rest of
// the process.
volatile sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int) {
    g_stopSignal = 1;
}

// A line without LF this long is not a line of the client's; drop it instead of growing.
constexpr std::size_t kMaxInputLine = 64 * 1024;
constexpr int kIoFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

}  // namespace

StopSignals::StopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    ::sigprocmask(SIG_BLOCK, &blocked, &m_waitMask);
    // The saved mask may already hold these two, inherited from the parent process. Without the
    // removal they would then stay blocked in ppoll as well.
    sigdelset(&m_waitMask, SIGTERM);
    sigdelset(&m_waitMask, SIGINT);
}

bool StopSignals::requested() const {
    return g_stopSignal != 0;
}

int StopSignals::wait(std::vector<pollfd>& fds, Clock::time_point wake) const {
    timespec timeout{};
    const bool bounded = wake != Clock::time_point::max();
    if (bounded) {
        // A wake already past gives a negative span, which ppoll would refuse with EINVAL; 0 makes
        // it look once and return. A span of 1.5 s becomes tv_sec 1 and tv_nsec 500000000.
        const auto nanos = std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now()).count());
        timeout.tv_sec = static_cast<time_t>(nanos / 1000000000);
        timeout.tv_nsec = static_cast<long>(nanos % 1000000000);
    }
    return ::ppoll(fds.data(), fds.size(), bounded ? &timeout : nullptr, &m_waitMask);
}

RecordFile::~RecordFile() {
    close();
}

bool RecordFile::open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "ab");
    return m_file != nullptr;
}

void RecordFile::write(const char* bytes, std::size_t n) {
    if (m_file != nullptr) {
        std::fwrite(bytes, 1, n, m_file);
        // Flushed at each write, so that the file is current even if the process is killed.
        std::fflush(m_file);
    }
}

void RecordFile::close() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

PeerState readLines(Peer& peer, RecordFile& record,
                    const std::function<void(std::string_view line)>& onLine) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            record.write(buffer, static_cast<std::size_t>(n));
            peer.input.append(buffer, static_cast<std::size_t>(n));
            std::size_t lf = 0;
            while ((lf = peer.input.find('\n')) != std::string::npos) {
                std::string_view line(peer.input.data(), lf);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                // The view points into peer.input, so the erase has to come after the call, and
                // onLine must neither keep the view nor change the input.
                onLine(line);
                peer.input.erase(0, lf + 1);
            }
            // Whole lines are gone by now; only the unfinished rest is measured.
            if (peer.input.size() > kMaxInputLine) {
                peer.input.clear();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return PeerState::Open;
        }
        return n == 0 ? PeerState::Closed : PeerState::Failed;
    }
}

SendState sendOutput(Peer& peer) {
    if (peer.fd < 0) {
        return SendState::Closed;
    }
    while (!peer.output.empty()) {
        const ssize_t n = ::send(peer.fd, peer.output.data(), peer.output.size(), kIoFlags);
        if (n > 0) {
            // After a partial send only the untaken rest stays, so the next call goes on at the
            // right byte.
            peer.output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return SendState::Full;
        }
        return SendState::Failed;
    }
    return SendState::Sent;
}

void closeOrderly(Peer& peer, RecordFile& record) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(peer.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        record.write(buffer, static_cast<std::size_t>(n));
    }
    ::shutdown(peer.fd, SHUT_WR);
    ::close(peer.fd);
    peer.fd = -1;
}

void sendAtOnce(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace lw::tools
