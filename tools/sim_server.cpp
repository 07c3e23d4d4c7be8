/*
 * Plays a script to connected clients and answers their handshake lines, all on one thread. Each
 * round of run() advances the script as far as it can go, waits in pollOnce until a socket is
 * ready or the next deadline comes, and then removes closed clients. The first accepted login
 * starts the script, and its sends go to the newest client that is not closing. Handlers close a
 * client by setting its fd to -1 and leave it in m_clients, because pollOnce walks that vector by
 * index.
 */
#include "sim_server.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace lw::sim {

namespace {

// The pause between two bytes of a bytewise line.
constexpr auto kBytewiseGap = std::chrono::milliseconds(5);
// How long unsent output may hold up a close the script asked for.
constexpr auto kCloseGrace = std::chrono::seconds(2);
constexpr auto kExitGrace = std::chrono::seconds(2);
// Actions run back to back between two looks at the sockets, so that a long repeat block
// without waits does not starve the clients.
constexpr int kActionsPerTurn = 1000;

void note(const std::string& message) {
    std::fprintf(stderr, "leitwerk-sim: %s\n", message.c_str());
}

// Wall clock time in microseconds: 5 s and 1234567 ns give 5001234.
long long realtimeMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

}  // namespace

SimServer::SimServer(SimOptions options) : m_options(std::move(options)) {}

// After run() this is a second shutDown, which finds no clients and the files closed. It matters
// when start() failed or run() was not called.
SimServer::~SimServer() {
    shutDown();
}

bool SimServer::start() {
    if (!m_options.recordPath.empty()) {
        if (!m_record.open(m_options.recordPath)) {
            note("cannot open record file " + m_options.recordPath + ": " + std::strerror(errno));
            return false;
        }
    }
    if (!m_options.sentLogPath.empty()) {
        // "w" empties the log at each start, while the record file is appended to.
        m_sentLog = std::fopen(m_options.sentLogPath.c_str(), "w");
        if (m_sentLog == nullptr) {
            note("cannot open sent log " + m_options.sentLogPath + ": " + std::strerror(errno));
            return false;
        }
    }

    const std::string error = m_listener.start(m_options.port);
    if (!error.empty()) {
        note(error);
        return false;
    }
    return true;
}

int SimServer::run() {
    // Lives for the whole loop: from here on the stop signals take effect inside the wait, and
    // requested() is looked at once per round.
    const tools::StopSignals signals;
    std::vector<pollfd> fds;
    while (!m_stop && !signals.requested()) {
        advanceScript();
        if (m_stop) {
            break;
        }
        const bool polled = tools::pollOnce(
            signals, fds, m_clients, m_listener.pollFd(), nextWake(),
            [this](Client& client) { readClient(client); },
            [this](Client& client) { flushClient(client); }, [this] { acceptClients(); });
        if (!polled) {
            note(std::string("poll: ") + std::strerror(errno));
            break;
        }
        dropFinishedClients();
    }
    shutDown();
    return 0;
}

// The earliest time at which something is due without any socket event. A script waiting for a
// login sets no time, since only a client's line can end that wait; max means no limit.
SimServer::Clock::time_point SimServer::nextWake() const {
    auto next = Clock::time_point::max();
    if (m_scriptState == ScriptState::Running && !m_waitingLogin) {
        next = m_wakeAt;
    }
    for (const auto& client : m_clients) {
        if (client.closing) {
            next = std::min(next, client.closeDeadline);
        }
    }
    return next;
}

void SimServer::acceptClients() {
    int fd = -1;
    // Takes every connection that is pending, not just one per look at the sockets.
    while ((fd = m_listener.accept()) >= 0) {
        // Each send of the script, bytewise ones especially, leaves as its own segment.
        tools::sendAtOnce(fd);
        Client client;
        client.fd = fd;
        m_clients.push_back(std::move(client));
        note("client connected");
    }
}

void SimServer::readClient(Client& client) {
    const auto state = tools::readLines(client, m_record, [&](std::string_view line) {
        // A closing client's lines are still recorded by readLines but no longer answered.
        if (!client.closing) {
            answerLine(client, line);
        }
    });
    if (state != tools::PeerState::Open) {
        note(state == tools::PeerState::Closed ? "client closed the connection"
                                               : "client connection failed");
        closeClient(client);
    }
}

void SimServer::answerLine(Client& client, std::string_view line) {
    const HandshakeAnswer answer = answerClientLine(line, m_options.account);
    // While muted, a login is not counted either: it neither starts the script nor ends a
    // wait-login.
    if (answer.reply.empty() || m_muted) {
        return;
    }
    client.output += answer.reply;  // one write: the client reads greeting and lines at once
    // This may close the client on a failed send. The reference stays valid, as the entry is
    // erased only later in dropFinishedClients.
    flushClient(client);
    if (!startsWith(line, "220:")) {
        return;
    }
    note(answer.loginAccepted ? "login accepted" : "login refused");
    if (answer.loginAccepted) {
        ++m_logins;
        // Later logins only raise m_logins; the script is not started a second time.
        if (m_scriptState == ScriptState::NotStarted && !m_options.script.actions.empty()) {
            m_scriptState = ScriptState::Running;
            m_wakeAt = Clock::now();
            note("script started");
        }
    }
}

// True only when the output is empty. On false sendBeforeExit waits a little and tries again,
// unless the client was closed here.
bool SimServer::flushClient(Client& client) {
    const tools::SendState state = tools::sendOutput(client);
    if (state == tools::SendState::Failed) {
        note("cannot send to client");
        closeClient(client);
    }
    return state == tools::SendState::Sent;
}

void SimServer::closeClient(Client& client) {
    if (client.fd >= 0) {
        tools::closeOrderly(client, m_record);
    }
}

void SimServer::dropFinishedClients() {
    const auto now = Clock::now();
    for (auto& client : m_clients) {
        // With its output sent, a closing client goes at once; at the deadline it goes even if
        // bytes are left, and these are lost.
        if (client.closing && client.fd >= 0 &&
            (client.output.empty() || now >= client.closeDeadline)) {
            closeClient(client);
        }
    }
    // This moves the remaining clients, so a pointer from scriptTarget must not be kept across it.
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

// True means there was a client to queue the bytes for, not that they have left: a slow one keeps
// them in its output.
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
    // The view need not end in a NUL, so its length is passed along.
    std::fprintf(m_sentLog, "%lld %.*s\n", realtimeMicros(), static_cast<int>(source.size()),
                 source.data());
    std::fflush(m_sentLog);
}

// Runs actions until one has to wait, the script ends or the budget is used up. m_pc is the action
// in progress and moves on only when that action is done. The order of the checks matters: a login
// wait has no time limit and comes first, then m_wakeAt holds back everything else, then a begun
// bytewise line goes on before a new action is taken.
void SimServer::advanceScript() {
    const auto& actions = m_options.script.actions;
    for (int budget = kActionsPerTurn; m_scriptState == ScriptState::Running && !m_stop; --budget) {
        const auto now = Clock::now();
        if (budget <= 0) {
            // A wake time already reached makes the next poll return without waiting.
            m_wakeAt = now;  // go on right after a look at the sockets
            return;
        }
        if (m_waitingLogin) {
            // Only logins after the wait began count. If the login that started the script made
            // m_logins 1, wait-login stores 1 and goes on when it becomes 2.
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
        // A filled m_bytewise marks a line in progress. The four bytes of "AB" with CR LF leave at
        // 0, 5, 10 and 15 ms at the earliest, one per pass.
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
        // Reached only after m_wakeAt has passed, so a wait at the end of the script is served in
        // full before it counts as finished.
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
                    // m_pc stays here; the branch above sends the bytes, the first on the next
                    // pass, and moves on after the last.
                    m_bytewise = action.bytes;
                    m_bytewiseNext = 0;
                }
                break;
            case ActionKind::Close:
                for (auto& client : m_clients) {
                    if (!client.closing) {
                        // From now on the client is no target for sends. The script does not wait
                        // for the close, so a client that connects meanwhile can get the next
                        // lines.
                        client.closing = true;
                        client.closeDeadline = now + kCloseGrace;
                    }
                }
                dropFinishedClients();
                ++m_pc;
                break;
            case ActionKind::WaitLogin:
                // m_pc is moved on by the check at the top of the loop, once a new login is seen.
                m_waitingLogin = true;
                m_loginsAtWait = m_logins;
                break;
            case ActionKind::Mute:
            case ActionKind::Unmute:
                m_muted = action.kind == ActionKind::Mute;
                ++m_pc;
                break;
            case ActionKind::Repeat:
                // A count of 0 skips the block and its end, so End never meets a counter it did
                // not get. Nested blocks each have their own counter, the innermost at the back.
                if (action.number == 0) {
                    m_pc = action.partner + 1;
                } else {
                    m_repeatsLeft.push_back(action.number);
                    ++m_pc;
                }
                break;
            case ActionKind::End:
                // With repeat 3 the counter falls to 2 and 1, jumping back each time, and at 0 the
                // block is left after three runs. The jump goes behind the Repeat, which would
                // otherwise push a new counter.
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
    // All clients share the one deadline, so the wait does not grow with their number. They are
    // closed before the record file because closeClient still records their last input.
    for (auto& client : m_clients) {
        tools::sendBeforeExit(client, deadline, [this](Client& c) { return flushClient(c); });
        closeClient(client);
    }
    m_clients.clear();
    m_record.close();
    if (m_sentLog != nullptr) {
        std::fclose(m_sentLog);
        m_sentLog = nullptr;
    }
}

}  // namespace lw::sim
