#pragma once
// leitwerk-chaos's server: one thread, one poll loop. Answers the client's handshake on every
// connection as leitwerk-sim does, and misbehaves as its script says: closes, resets, refuses,
// drops connection requests, answers late or not at all, puts alarms in front of its greeting.
// Everything it does and sees goes to the event log (chaos_events.h).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chaos_events.h"
#include "chaos_script.h"
#include "loopback_listener.h"
#include "scripted_server.h"
#include "server_options.h"
#include "sim_handshake.h"

namespace lw::chaos {

struct ChaosOptions : tools::ServerOptions {
    std::string eventsPath;
    ChaosScript script;
};

class ChaosServer {
  public:
    explicit ChaosServer(ChaosOptions options);
    ~ChaosServer();
    ChaosServer(const ChaosServer&) = delete;
    ChaosServer& operator=(const ChaosServer&) = delete;

    // Opens the files and listens; false (with a message on stderr) when that fails.
    bool start();
    std::uint16_t port() const { return m_listener.port(); }

    // Serves until SIGTERM/SIGINT, "exit" or, when asked, the end of the script.
    int run();

  private:
    using Clock = tools::Clock;

    struct Answer {
        Clock::time_point due;
        std::string reply;
        bool greeting = false;
        bool login = false;
        bool loginAccepted = false;
    };

    struct Connection : tools::Peer {
        std::uint64_t id = 0;
        std::deque<Answer> answers;
        // Script bytes since the last line end: an answer waits until the line is whole, so
        // that it never lands inside an alarm line.
        std::string scriptLine;
        std::int64_t scriptLineStart = 0;
        Clock::time_point quietUntil{};
    };

    enum class Waiting { Nothing, Login, Accept, Session };

    void acceptConnections();
    void readConnection(Connection& c);
    void takeClientLine(Connection& c, std::string_view line);
    void releaseAnswers(Connection& c, Clock::time_point now);
    bool flush(Connection& c);
    void finish(Connection& c, std::string_view how);
    void resetConnection(Connection& c);
    void dropFinished();
    Connection* session();
    void sendScriptBytes(std::string_view bytes);
    void applyListenerMode();
    bool waitIsOver();
    const char* waitName() const;
    void advanceScript();
    bool runStep(const Step& step, Clock::time_point now);
    void endScript(std::string_view why);
    Clock::time_point nextWake() const;
    void shutDown();

    ChaosOptions m_options;
    tools::LoopbackListener m_listener;
    tools::LoopbackListener::Mode m_wantedMode = tools::LoopbackListener::Mode::Open;
    bool m_listenerPending = false;
    EventLog m_events;
    tools::RecordFile m_record;
    std::vector<Connection> m_connections;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_sessionId = 0;  // the connection of the latest accepted login
    unsigned long m_logins = 0;
    unsigned long m_accepts = 0;
    std::vector<std::string> m_beforeGreeting;
    bool m_muted = false;
    std::chrono::milliseconds m_answerAfter{0};
    std::chrono::milliseconds m_answerDelay{0};
    bool m_stop = false;

    bool m_scriptRunning = true;
    std::size_t m_pc = 0;
    Clock::time_point m_wakeAt{};
    Waiting m_waiting = Waiting::Nothing;
    unsigned long m_countAtWait = 0;
    std::optional<Clock::time_point> m_waitDeadline;
    std::optional<Clock::time_point> m_timeLimit;
    std::vector<std::uint64_t> m_repeatsLeft;
};

}  // namespace lw::chaos
