/*
 * Runs the server in a single loop: advance the script, apply a wanted listener mode, release due
 * answers, then poll until the next deadline or socket event. Client lines become queued answers,
 * which wait for their time and for any script line still being sent. Handlers close a connection
 * but leave its entry in m_connections; dropFinished() erases it between the steps, so the
 * references handed to handlers stay valid. start() has to succeed before run(), which ends in
 * shutDown().
 */
#include "chaos_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/text.h"

namespace lw::chaos {

namespace {

// One limit for all connections together: if the first takes 1.5 s to drain, 0.5 s is left for the
// others.
constexpr auto kExitGrace = std::chrono::seconds(2);
// How soon a listener change that did not take is tried again.
constexpr auto kListenerRetry = std::chrono::milliseconds(50);

void note(const std::string& message) {
    std::fprintf(stderr, "leitwerk-chaos: %s\n", message.c_str());
}

const char* modeName(tools::LoopbackListener::Mode mode) {
    switch (mode) {
        case tools::LoopbackListener::Mode::Open:
            return "listen";
        case tools::LoopbackListener::Mode::Refusing:
            return "refuse";
        case tools::LoopbackListener::Mode::Blackhole:
            return "blackhole";
    }
    return "?";
}

}  // namespace

ChaosServer::ChaosServer(ChaosOptions options) : m_options(std::move(options)) {}

// Also covers a server that was started but never run. After run() there are no connections left
// to close.
ChaosServer::~ChaosServer() {
    shutDown();
}

bool ChaosServer::start() {
    if (!m_options.recordPath.empty()) {
        if (!m_record.open(m_options.recordPath)) {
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
    // Logs the port the listener reports, which is the one a client has to use.
    m_events.write("listen", 0, std::to_string(m_listener.port()));
    return true;
}

int ChaosServer::run() {
    const tools::StopSignals signals;
    std::vector<pollfd> fds;
    while (!m_stop && !signals.requested()) {
        advanceScript();
        // The script may just have ended the run; polling now could wait for an event that never
        // comes.
        if (m_stop) {
            break;
        }
        applyListenerMode();
        const auto now = Clock::now();
        for (auto& c : m_connections) {
            releaseAnswers(c, now);
        }
        // Closed entries go before polling, so no dead descriptor is polled, and again afterwards
        // for those the handlers closed.
        dropFinished();

        const bool polled = tools::pollOnce(
            signals, fds, m_connections, m_listener.pollFd(), nextWake(),
            [this](Connection& c) { readConnection(c); }, [this](Connection& c) { flush(c); },
            [this] { acceptConnections(); });
        if (!polled) {
            note(std::string("poll: ") + std::strerror(errno));
            break;
        }
        dropFinished();
    }
    shutDown();
    return 0;
}

// The earliest moment at which the loop has work without any socket event; time_point::max() means
// there is none. A script that waits for an event counts only with its timeout, if it has one.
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
            // Answers held back by an unfinished script line are left out. Their due time may
            // already have passed, and the loop would then spin without being able to send them.
            next = std::min(next, c.closeDeadline);
        } else if (!c.answers.empty() && c.scriptLine.empty()) {
            next = std::min(next, c.answers.front().due);
        }
    }
    return next;
}

void ChaosServer::acceptConnections() {
    int fd = -1;
    // Takes every client waiting at this moment, not just one per poll.
    while ((fd = m_listener.accept()) >= 0) {
        // Each write leaves as a segment of its own: the chunks of an alarm stream stay apart.
        tools::sendAtOnce(fd);
        Connection c;
        c.id = m_nextId++;
        c.fd = fd;
        // Fixed at accept: a later change of m_answerAfter affects new connections only, while
        // m_answerDelay is read for each line.
        c.quietUntil = Clock::now() + m_answerAfter;
        m_events.write("accept", c.id);
        ++m_accepts;
        m_connections.push_back(std::move(c));
    }
}

void ChaosServer::readConnection(Connection& c) {
    const auto state =
        tools::readLines(c, m_record, [&](std::string_view line) { takeClientLine(c, line); });
    if (state != tools::PeerState::Open) {
        finish(c, state == tools::PeerState::Closed ? "peer" : "error");
    }
}

// Each line is logged first, so the log also shows what a muted or closing connection received but
// did not answer.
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
    // The later of the two limits counts. With a delay of 100 ms and quiet until 500 ms, a line at
    // 200 ms is answered at 500 and one at 450 ms at 550.
    a.due = std::max(Clock::now() + m_answerDelay, c.quietUntil);
    a.reply = answer.reply;
    a.greeting = line == "210";
    a.login = startsWith(line, "220:");
    a.loginAccepted = answer.loginAccepted;
    c.answers.push_back(std::move(a));
    releaseAnswers(c, Clock::now());
}

// Answers leave in the order of their lines: one that is not yet due holds back those behind it.
// An unfinished script line holds all of them, or a reply would land in the middle of that line.
// The descriptor is tested on each pass because flush() can close the connection.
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
            // Used up by this greeting; the next client to be greeted gets none of these lines.
            m_beforeGreeting.clear();
            m_events.write("greeting", c.id);
        }
        c.output += a.reply;
        if (a.login) {
            m_events.write(a.loginAccepted ? "login" : "login-refused", c.id);
            if (a.loginAccepted) {
                ++m_logins;
                // The newest accepted login becomes the session that script bytes go to, even if
                // an older one is still connected.
                m_sessionId = c.id;
            }
        }
        flush(c);
    }
}

// True only once the output has been sent. On failure the connection is already closed, so callers
// must check its descriptor before using it again.
bool ChaosServer::flush(Connection& c) {
    const tools::SendState state = tools::sendOutput(c);
    if (state == tools::SendState::Failed) {
        finish(c, "error");
    }
    return state == tools::SendState::Sent;
}

// A second call does nothing, so each connection gets a single close event with the first reason.
void ChaosServer::finish(Connection& c, std::string_view how) {
    if (c.fd < 0) {
        return;
    }
    tools::closeOrderly(c, m_record);
    m_events.write("close", c.id, how);
}

void ChaosServer::resetConnection(Connection& c) {
    if (c.fd < 0) {
        return;
    }
    // Lingering for zero seconds makes close() discard unsent data and send a reset instead of the
    // normal end of a connection.
    const linger abortive{1, 0};
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(c.fd);
    c.fd = -1;
    m_events.write("close", c.id, "rst");
}

void ChaosServer::dropFinished() {
    const auto now = Clock::now();
    for (auto& c : m_connections) {
        // A closing connection stays until its output has drained or its deadline has passed,
        // whichever comes first.
        if (c.closing && c.fd >= 0 && (c.output.empty() || now >= c.closeDeadline)) {
            finish(c, "fin");
        }
    }
    std::erase_if(m_connections, [](const Connection& c) { return c.fd < 0; });
}

// Searches by id because entries get erased and a stored pointer could dangle. Null before the
// first login and once the session is closed or closing.
ChaosServer::Connection* ChaosServer::session() {
    for (auto& c : m_connections) {
        if (c.id == m_sessionId && c.fd >= 0 && !c.closing) {
            return &c;
        }
    }
    return nullptr;
}

// A script line may arrive in pieces: "AB" and then "C" with CR LF is logged once as "ABC", with
// the time of the "A". Without a session the bytes are logged as dropped and not kept for later.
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
    // The flush may have closed the connection. Otherwise answers that waited for the end of this
    // line can go now.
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
        case tools::LoopbackListener::Mode::Open:
            done = m_listener.open();
            break;
        case tools::LoopbackListener::Mode::Refusing:
            done = m_listener.refuse();
            break;
        case tools::LoopbackListener::Mode::Blackhole:
            done = m_listener.blackhole();
            break;
    }
    // A change that fails stays pending and nextWake() brings the loop back for another try. The
    // event is written only once the mode is in force, so its time can be relied on.
    if (done) {
        m_listenerPending = false;
        m_events.write(modeName(m_wantedMode), 0);
    }
}

void ChaosServer::shutDown() {
    // Lines already queued still go out, within a bounded time; then an orderly close.
    const auto deadline = Clock::now() + kExitGrace;
    for (auto& c : m_connections) {
        tools::sendBeforeExit(c, deadline, [this](Connection& peer) { return flush(peer); });
        finish(c, "fin");
    }
    m_connections.clear();
    m_record.close();
}

}  // namespace lw::chaos
