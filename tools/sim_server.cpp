#include "sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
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

namespace lw::sim {

namespace {

volatile sig_atomic_t g_stopSignal = 0;

extern "C" void onStopSignal(int) {
    g_stopSignal = 1;
}

constexpr auto kBytewiseGap = std::chrono::milliseconds(5);
constexpr auto kCloseGrace = std::chrono::seconds(2);
constexpr auto kExitGrace = std::chrono::seconds(2);
// A line without LF this long is not a line of the client's; drop it instead of growing.
constexpr std::size_t kMaxInputLine = 64 * 1024;
// Actions run back to back between two looks at the sockets, so that a long repeat block
// without waits does not starve the clients.
constexpr int kActionsPerTurn = 1000;

constexpr int kIoFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

void note(const std::string& message) {
    std::fprintf(stderr, "leitwerk-sim: %s\n", message.c_str());
}

long long realtimeMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

}  // namespace

SimServer::SimServer(SimOptions options) : m_options(std::move(options)) {}

SimServer::~SimServer() {
    shutDown();
}

bool SimServer::start() {
    if (!m_options.recordPath.empty()) {
        m_record = std::fopen(m_options.recordPath.c_str(), "ab");
        if (m_record == nullptr) {
            note("cannot open record file " + m_options.recordPath + ": " + std::strerror(errno));
            return false;
        }
    }
    if (!m_options.sentLogPath.empty()) {
        m_sentLog = std::fopen(m_options.sentLogPath.c_str(), "w");
        if (m_sentLog == nullptr) {
            note("cannot open sent log " + m_options.sentLogPath + ": " + std::strerror(errno));
            return false;
        }
    }

    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        note(std::string("socket: ") + std::strerror(errno));
        return false;
    }
    const int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_options.port);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        note("cannot listen on 127.0.0.1:" + std::to_string(m_options.port) + ": " +
             std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    return true;
}

int SimServer::run() {
    // The stop signals are let through only inside ppoll, so none can slip in between the
    // check of the flag and the wait.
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
        fds.clear();
        fds.push_back({m_listenFd, POLLIN, 0});
        for (const auto& client : m_clients) {
            const short events = static_cast<short>(POLLIN | (client.output.empty() ? 0 : POLLOUT));
            fds.push_back({client.fd, events, 0});
        }
        const std::int64_t nanos = pollTimeoutNanos();
        timespec timeout{};
        timeout.tv_sec = static_cast<time_t>(nanos / 1000000000);
        timeout.tv_nsec = static_cast<long>(nanos % 1000000000);
        const int ready =
            ::ppoll(fds.data(), fds.size(), nanos < 0 ? nullptr : &timeout, &waitMask);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            note(std::string("poll: ") + std::strerror(errno));
            break;
        }
        // Clients accepted below are not in fds yet; only the first fds.size() - 1 are.
        const std::size_t polled = fds.size() - 1;
        for (std::size_t i = 0; i < polled; ++i) {
            const short revents = fds[i + 1].revents;
            Client& client = m_clients[i];
            if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                readClient(client);
            }
            if (client.fd >= 0 && (revents & POLLOUT) != 0) {
                flushClient(client);
            }
        }
        if ((fds[0].revents & POLLIN) != 0) {
            acceptClients();
        }
        dropFinishedClients();
    }
    shutDown();
    return 0;
}

std::int64_t SimServer::pollTimeoutNanos() const {
    auto next = Clock::time_point::max();
    if (m_scriptState == ScriptState::Running && !m_waitingLogin) {
        next = m_wakeAt;
    }
    for (const auto& client : m_clients) {
        if (client.closing) {
            next = std::min(next, client.closeDeadline);
        }
    }
    if (next == Clock::time_point::max()) {
        return -1;
    }
    const auto left = next - Clock::now();
    return std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
}

void SimServer::acceptClients() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // EAGAIN, or a connection that went away before we took it
        }
        // Each send of the script, bytewise ones especially, leaves as its own segment.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        Client client;
        client.fd = fd;
        m_clients.push_back(std::move(client));
        note("client connected");
    }
}

void SimServer::readClient(Client& client) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (m_record != nullptr) {
                std::fwrite(buffer, 1, static_cast<std::size_t>(n), m_record);
                std::fflush(m_record);
            }
            client.input.append(buffer, static_cast<std::size_t>(n));
            std::size_t lf = 0;
            while ((lf = client.input.find('\n')) != std::string::npos) {
                std::string_view line(client.input.data(), lf);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                if (!client.closing) {
                    answerLine(client, line);
                }
                client.input.erase(0, lf + 1);
            }
            if (client.input.size() > kMaxInputLine) {
                client.input.clear();
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        note(n == 0 ? "client closed the connection" : "client connection failed");
        closeClient(client);
        return;
    }
}

void SimServer::answerLine(Client& client, std::string_view line) {
    const HandshakeAnswer answer = answerClientLine(line, m_options.account);
    if (answer.reply.empty() || m_muted) {
        return;
    }
    client.output += answer.reply;  // one write: the client reads greeting and lines at once
    flushClient(client);
    if (!startsWith(line, "220:")) {
        return;
    }
    note(answer.loginAccepted ? "login accepted" : "login refused");
    if (answer.loginAccepted) {
        ++m_logins;
        if (m_scriptState == ScriptState::NotStarted && !m_options.script.actions.empty()) {
            m_scriptState = ScriptState::Running;
            m_wakeAt = Clock::now();
            note("script started");
        }
    }
}

bool SimServer::flushClient(Client& client) {
    while (client.fd >= 0 && !client.output.empty()) {
        const ssize_t n = ::send(client.fd, client.output.data(), client.output.size(), kIoFlags);
        if (n > 0) {
            client.output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        note("cannot send to client");
        closeClient(client);
        return false;
    }
    return client.fd >= 0;
}

void SimServer::closeClient(Client& client) {
    if (client.fd < 0) {
        return;
    }
    // Whatever the client sent last is still recorded; unread input would also turn the
    // orderly close into a reset.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
        if (m_record != nullptr) {
            std::fwrite(buffer, 1, static_cast<std::size_t>(n), m_record);
            std::fflush(m_record);
        }
    }
    ::shutdown(client.fd, SHUT_WR);
    ::close(client.fd);
    client.fd = -1;
}

void SimServer::dropFinishedClients() {
    const auto now = Clock::now();
    for (auto& client : m_clients) {
        if (client.closing && client.fd >= 0 &&
            (client.output.empty() || now >= client.closeDeadline)) {
            closeClient(client);
        }
    }
    std::erase_if(m_clients, [](const Client& c) { return c.fd < 0; });
}

SimServer::Client* SimServer::scriptTarget() {
    for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it) {
        if (it->fd >= 0 && !it->closing) {
            return &*it;
        }
    }
    return nullptr;
}

bool SimServer::sendToTarget(std::string_view bytes) {
    Client* target = scriptTarget();
    if (target == nullptr) {
        return false;
    }
    target->output.append(bytes);
    flushClient(*target);
    return true;
}

void SimServer::logSent(std::string_view source) {
    if (m_sentLog == nullptr) {
        return;
    }
    std::fprintf(m_sentLog, "%lld %.*s\n", realtimeMicros(), static_cast<int>(source.size()),
                 source.data());
    std::fflush(m_sentLog);
}

void SimServer::advanceScript() {
    const auto& actions = m_options.script.actions;
    for (int budget = kActionsPerTurn; m_scriptState == ScriptState::Running && !m_stop; --budget) {
        const auto now = Clock::now();
        if (budget <= 0) {
            m_wakeAt = now;  // go on right after a look at the sockets
            return;
        }
        if (m_waitingLogin) {
            if (m_logins == m_loginsAtWait) {
                return;
            }
            m_waitingLogin = false;
            ++m_pc;
            continue;
        }
        if (now < m_wakeAt) {
            return;
        }
        if (!m_bytewise.empty()) {
            const ScriptAction& action = actions[m_pc];
            if (!sendToTarget(std::string_view(m_bytewise).substr(m_bytewiseNext, 1))) {
                note("line " + std::to_string(action.line) + ": no client, bytewise line cut off");
                m_bytewise.clear();
                ++m_pc;
                continue;
            }
            if (++m_bytewiseNext < m_bytewise.size()) {
                m_wakeAt = now + kBytewiseGap;
                continue;
            }
            logSent(action.source);  // the line is complete only with its last byte
            m_bytewise.clear();
            ++m_pc;
            continue;
        }
        if (m_pc >= actions.size()) {
            m_scriptState = ScriptState::Finished;
            note("script finished");
            if (m_options.exitAfterScript) {
                m_stop = true;
            }
            return;
        }
        const ScriptAction& action = actions[m_pc];
        switch (action.kind) {
            case ActionKind::Wait:
                m_wakeAt = now + std::chrono::milliseconds(action.number);
                ++m_pc;
                break;
            case ActionKind::Send:
            case ActionKind::Raw:
                if (sendToTarget(action.bytes)) {
                    logSent(action.source);
                } else {
                    note("line " + std::to_string(action.line) + ": no client, not sent");
                }
                ++m_pc;
                break;
            case ActionKind::Bytewise:
                if (action.bytes.empty() || scriptTarget() == nullptr) {
                    note("line " + std::to_string(action.line) + ": no client, not sent");
                    ++m_pc;
                } else {
                    m_bytewise = action.bytes;
                    m_bytewiseNext = 0;
                }
                break;
            case ActionKind::Close:
                for (auto& client : m_clients) {
                    if (!client.closing) {
                        client.closing = true;
                        client.closeDeadline = now + kCloseGrace;
                    }
                }
                dropFinishedClients();
                ++m_pc;
                break;
            case ActionKind::WaitLogin:
                m_waitingLogin = true;
                m_loginsAtWait = m_logins;
                break;
            case ActionKind::Mute:
            case ActionKind::Unmute:
                m_muted = action.kind == ActionKind::Mute;
                ++m_pc;
                break;
            case ActionKind::Repeat:
                if (action.number == 0) {
                    m_pc = action.partner + 1;
                } else {
                    m_repeatsLeft.push_back(action.number);
                    ++m_pc;
                }
                break;
            case ActionKind::End:
                if (--m_repeatsLeft.back() > 0) {
                    m_pc = action.partner + 1;
                } else {
                    m_repeatsLeft.pop_back();
                    ++m_pc;
                }
                break;
            case ActionKind::Exit:
                m_stop = true;
                return;
        }
    }
}

void SimServer::shutDown() {
    // Lines already queued still go out, within a bounded time.
    const auto deadline = Clock::now() + kExitGrace;
    for (auto& client : m_clients) {
        while (client.fd >= 0 && !client.output.empty() && Clock::now() < deadline) {
            if (!flushClient(client)) {
                pollfd p{client.fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
        }
        closeClient(client);
    }
    m_clients.clear();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_record != nullptr) {
        std::fclose(m_record);
        m_record = nullptr;
    }
    if (m_sentLog != nullptr) {
        std::fclose(m_sentLog);
        m_sentLog = nullptr;
    }
}

}  // namespace lw::sim
