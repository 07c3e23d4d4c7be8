#include "chaos_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace lw::chaos {

namespace {

volatile sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int) {
    g_stopSignal = 1;
}

constexpr auto kExitGrace = std::chrono::seconds(2);
// How soon a listener change that did not take is tried again.
constexpr auto kListenerRetry = std::chrono::milliseconds(50);
constexpr std::size_t kMaxInputLine = 64 * 1024;
constexpr int kIoFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

void note(const std::string& message) {
    std::fprintf(stderr, "leitwerk-chaos: %s\n", message.c_str());
}

const char* modeName(ChaosListener::Mode mode) {
    switch (mode) {
        case ChaosListener::Mode::Open:
            return "listen";
        case ChaosListener::Mode::Refusing:
            return "refuse";
        case ChaosListener::Mode::Blackhole:
            return "blackhole";
    }
    return "?";
}

}  // namespace

ChaosServer::ChaosServer(ChaosOptions options) : m_options(std::move(options)) {}

ChaosServer::~ChaosServer() {
    shutDown();
}

bool ChaosServer::start() {
    if (!m_options.recordPath.empty()) {
        m_record = std::fopen(m_options.recordPath.c_str(), "ab");
        if (m_record == nullptr) {
            note("cannot open record file " + m_options.recordPath);
            return false;
        }
    }
    if (!m_options.eventsPath.empty() && !m_events.open(m_options.eventsPath)) {
        note("cannot open event log " + m_options.eventsPath);
        return false;
    }
    const std::string error = m_listener.start(m_options.port);
    if (!error.empty()) {
        note(error);
        return false;
    }
    m_events.write("listen", 0, std::to_string(m_listener.port()));
    return true;
}

int ChaosServer::run() {
    // The stop signals get through only inside ppoll, so none slips in between the check of
    // the flag and the wait.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigset_t waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    ::sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGINT);

    std::vector<pollfd> fds;
    while (!m_stop && g_stopSignal == 0) {
        advanceScript();
        if (m_stop) {
            break;
        }
        applyListenerMode();
        const auto now = Clock::now();
        for (auto& c : m_connections) {
            releaseAnswers(c, now);
        }
        dropFinished();

        fds.clear();
        for (const auto& c : m_connections) {
            const short events = static_cast<short>(POLLIN | (c.output.empty() ? 0 : POLLOUT));
            fds.push_back({c.fd, events, 0});
        }
        const int listenFd = m_listener.pollFd();
        fds.push_back({listenFd, POLLIN, 0});  // a negative fd is left out by poll

        const auto wake = nextWake();
        timespec timeout{};
        const bool bounded = wake != Clock::time_point::max();
        if (bounded) {
            const auto nanos = std::max<std::int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::nanoseconds>(wake - Clock::now()).count());
            timeout.tv_sec = static_cast<time_t>(nanos / 1000000000);
            timeout.tv_nsec = static_cast<long>(nanos % 1000000000);
        }
        if (::ppoll(fds.data(), fds.size(), bounded ? &timeout : nullptr, &waitMask) < 0) {
            if (errno == EINTR) {
                continue;
            }
            note(std::string("poll: ") + std::strerror(errno));
            break;
        }
        // Connections accepted below are not in fds; those polled come first, in order.
        const std::size_t polled = fds.size() - 1;
        for (std::size_t i = 0; i < polled; ++i) {
            Connection& c = m_connections[i];
            if (c.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                readConnection(c);
            }
            if (c.fd >= 0 && (fds[i].revents & POLLOUT) != 0) {
                flush(c);
            }
        }
        if ((fds.back().revents & POLLIN) != 0) {
            acceptConnections();
        }
        dropFinished();
    }
    shutDown();
    return 0;
}

ChaosServer::Clock::time_point ChaosServer::nextWake() const {
    auto next = Clock::time_point::max();
    if (m_scriptRunning) {
        next = m_waiting == Waiting::Nothing ? m_wakeAt : m_waitDeadline.value_or(next);
    }
    if (m_listenerPending) {
        next = std::min(next, Clock::now() + kListenerRetry);
    }
    for (const auto& c : m_connections) {
        if (c.closing) {
            next = std::min(next, c.closeDeadline);
        } else if (!c.answers.empty() && c.scriptLine.empty()) {
            next = std::min(next, c.answers.front().due);
        }
    }
    return next;
}

void ChaosServer::record(const char* bytes, std::size_t n) {
    if (m_record != nullptr) {
        std::fwrite(bytes, 1, n, m_record);
        std::fflush(m_record);
    }
}

void ChaosServer::acceptConnections() {
    int fd = -1;
    while ((fd = m_listener.accept()) >= 0) {
        // Each write leaves as a segment of its own: the chunks of an alarm stream stay apart.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Connection c;
        c.id = m_nextId++;
        c.fd = fd;
        c.quietUntil = Clock::now() + m_answerAfter;
        m_events.write("accept", c.id);
        ++m_accepts;
        m_connections.push_back(std::move(c));
    }
}

void ChaosServer::readConnection(Connection& c) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            record(buffer, static_cast<std::size_t>(n));
            c.input.append(buffer, static_cast<std::size_t>(n));
            std::size_t lf = 0;
            while ((lf = c.input.find('\n')) != std::string::npos) {
                std::string_view line(c.input.data(), lf);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                takeClientLine(c, line);
                c.input.erase(0, lf + 1);
            }
            if (c.input.size() > kMaxInputLine) {
                c.input.clear();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        finish(c, n == 0 ? "peer" : "error");
        return;
    }
}

void ChaosServer::takeClientLine(Connection& c, std::string_view line) {
    m_events.write("recv", c.id, line);
    if (c.closing || m_muted) {
        return;
    }
    const sim::HandshakeAnswer answer = sim::answerClientLine(line, m_options.account);
    if (answer.reply.empty()) {
        return;
    }
    Answer a;
    a.due = std::max(Clock::now() + m_answerDelay, c.quietUntil);
    a.reply = answer.reply;
    a.greeting = line == "210";
    a.login = startsWith(line, "220:");
    a.loginAccepted = answer.loginAccepted;
    c.answers.push_back(std::move(a));
    releaseAnswers(c, Clock::now());
}

void ChaosServer::releaseAnswers(Connection& c, Clock::time_point now) {
    while (c.fd >= 0 && !c.closing && !c.answers.empty() && c.scriptLine.empty() &&
           c.answers.front().due <= now) {
        Answer a = std::move(c.answers.front());
        c.answers.pop_front();
        if (a.greeting) {
            // In front of the greeting, in the same write: the client finds them together.
            for (const std::string& line : m_beforeGreeting) {
                c.output += line;
                m_events.writeLine("early", c.id, steadyMicros(),
                                   std::string_view(line).substr(0, line.size() - 2));
            }
            m_beforeGreeting.clear();
            m_events.write("greeting", c.id);
        }
        c.output += a.reply;
        if (a.login) {
            m_events.write(a.loginAccepted ? "login" : "login-refused", c.id);
            if (a.loginAccepted) {
                ++m_logins;
                m_sessionId = c.id;
            }
        }
        flush(c);
    }
}

bool ChaosServer::flush(Connection& c) {
    while (c.fd >= 0 && !c.output.empty()) {
        const ssize_t n = ::send(c.fd, c.output.data(), c.output.size(), kIoFlags);
        if (n > 0) {
            c.output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        finish(c, "error");
        return false;
    }
    return c.fd >= 0;
}

void ChaosServer::finish(Connection& c, std::string_view how) {
    if (c.fd < 0) {
        return;
    }
    // What the client sent last is still recorded; unread input would turn the orderly close
    // into a reset.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        record(buffer, static_cast<std::size_t>(n));
    }
    ::shutdown(c.fd, SHUT_WR);
    ::close(c.fd);
    c.fd = -1;
    m_events.write("close", c.id, how);
}

void ChaosServer::resetConnection(Connection& c) {
    if (c.fd < 0) {
        return;
    }
    const linger abortive{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(c.fd);
    c.fd = -1;
    m_events.write("close", c.id, "rst");
}

void ChaosServer::dropFinished() {
    const auto now = Clock::now();
    for (auto& c : m_connections) {
        if (c.closing && c.fd >= 0 && (c.output.empty() || now >= c.closeDeadline)) {
            finish(c, "fin");
        }
    }
    std::erase_if(m_connections, [](const Connection& c) { return c.fd < 0; });
}

ChaosServer::Connection* ChaosServer::session() {
    for (auto& c : m_connections) {
        if (c.id == m_sessionId && c.fd >= 0 && !c.closing) {
            return &c;
        }
    }
    return nullptr;
}

void ChaosServer::sendScriptBytes(std::string_view bytes) {
    Connection* c = session();
    if (c == nullptr) {
        m_events.write("dropped", 0, bytes);
        return;
    }
    c->output.append(bytes);
    // Each line is logged when its end goes out, with the time of its first byte.
    for (const char byte : bytes) {
        if (c->scriptLine.empty()) {
            c->scriptLineStart = steadyMicros();
        }
        c->scriptLine.push_back(byte);
        if (byte == '\n') {
            std::string_view line(c->scriptLine);
            line.remove_suffix(1);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            m_events.writeLine("sent", c->id, c->scriptLineStart, line);
            c->scriptLine.clear();
        }
    }
    flush(*c);
    if (c->fd >= 0) {
        releaseAnswers(*c, Clock::now());
    }
}

void ChaosServer::applyListenerMode() {
    if (!m_listenerPending) {
        return;
    }
    bool done = false;
    switch (m_wantedMode) {
        case ChaosListener::Mode::Open:
            done = m_listener.open();
            break;
        case ChaosListener::Mode::Refusing:
            done = m_listener.refuse();
            break;
        case ChaosListener::Mode::Blackhole:
            done = m_listener.blackhole();
            break;
    }
    if (done) {
        m_listenerPending = false;
        m_events.write(modeName(m_wantedMode), 0);
    }
}

void ChaosServer::shutDown() {
    // Lines already queued still go out, within a bounded time; then an orderly close.
    const auto deadline = Clock::now() + kExitGrace;
    for (auto& c : m_connections) {
        while (c.fd >= 0 && !c.output.empty() && Clock::now() < deadline) {
            if (!flush(c)) {
                pollfd p{c.fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        }
        finish(c, "fin");
    }
    m_connections.clear();
    if (m_record != nullptr) {
        std::fclose(m_record);
        m_record = nullptr;
    }
}

}  // namespace lw::chaos
