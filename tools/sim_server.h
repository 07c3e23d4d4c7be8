#pragma once
// The simulator's server: one thread, one poll loop. Answers the client's handshake on every
// connection and plays the script on the newest one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "loopback_listener.h"
#include "scripted_server.h"
#include "server_options.h"
#include "sim_script.h"

namespace lw::sim {

struct SimOptions : tools::ServerOptions {
    std::string sentLogPath;
    SimScript script;
};

class SimServer {
  public:
    explicit SimServer(SimOptions options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Opens the output files and listens on 127.0.0.1; false (with a message on stderr) when
    // that fails.
    bool start();
    std::uint16_t port() const { return m_listener.port(); }

    // Serves until SIGTERM/SIGINT, an "exit" action or, when asked, the end of the script.
    int run();

  private:
    using Clock = tools::Clock;
    using Client = tools::Peer;

    enum class ScriptState { NotStarted, Running, Finished };

    void acceptClients();
    void readClient(Client& client);
    void answerLine(Client& client, std::string_view line);
    bool flushClient(Client& client);
    void closeClient(Client& client);
    void dropFinishedClients();
    Client* scriptTarget();
    bool sendToTarget(std::string_view bytes);
    void logSent(std::string_view source);
    void advanceScript();
    Clock::time_point nextWake() const;  // max: no limit
    void shutDown();

    SimOptions m_options;
    tools::LoopbackListener m_listener;
    tools::RecordFile m_record;
    std::FILE* m_sentLog = nullptr;
    std::vector<Client> m_clients;
    bool m_muted = false;
    bool m_stop = false;
    unsigned long m_logins = 0;

    ScriptState m_scriptState = ScriptState::NotStarted;
    std::size_t m_pc = 0;
    Clock::time_point m_wakeAt{};
    bool m_waitingLogin = false;
    unsigned long m_loginsAtWait = 0;
    std::vector<std::uint64_t> m_repeatsLeft;
    std::string m_bytewise;  // the line being sent byte by byte
    std::size_t m_bytewiseNext = 0;
};

}  // namespace lw::sim
