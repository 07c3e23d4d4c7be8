#pragma once
// A stand-in for the alarm server, for the benchmarks that run the real client: it listens on
// a free port of 127.0.0.1, answers the client's information request, login and test as
// leitwerk-sim does, and once the client is logged in sends POCSAG alarms whose text carries a
// number and the time of the send, so that each alarm can be told apart and timed wherever
// it arrives. Runs on a thread of its own.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lw::bench {

// How far and how fast the server may send.
struct FeedPlan {
    std::int64_t upTo = 0;  // alarms with numbers below this may go out
    // Alarms per second, counted from the release; 0: as fast as the window lets them.
    double rate = 0;
    // With rate 0: at most this many alarms sent and not yet `received()`.
    std::int64_t window = 0;
    std::function<std::int64_t()> received;
};

// Steady clock in nanoseconds: the time base of the sends and the receives of one machine.
std::int64_t steadyNanos();

// The text of alarm `number` sent at `sentNanos`, and back.
std::string feedText(std::int64_t number, std::int64_t sentNanos);
struct FeedStamp {
    std::int64_t number = 0;
    std::int64_t sentNanos = 0;
};
std::optional<FeedStamp> parseFeedText(std::string_view text);

// The server's line for an alarm, CR LF included.
std::string feedLine(std::int64_t number, std::int64_t sentNanos);

class AlarmFeedServer {
  public:
    AlarmFeedServer();  // listens at once; throws when it cannot
    ~AlarmFeedServer();
    AlarmFeedServer(const AlarmFeedServer&) = delete;
    AlarmFeedServer& operator=(const AlarmFeedServer&) = delete;

    int port() const { return m_port; }
    int logins() const { return m_logins; }
    int connections() const { return m_connections; }
    // The number of the next alarm: all below it are sent or about to be.
    std::int64_t sent() const { return m_next; }

    // Replaces the plan; the alarms go on from sent().
    void release(FeedPlan plan);

  private:
    void run();
    void acceptClient();
    bool readClient();
    void fill();
    bool flush();
    void dropClient();
    std::chrono::nanoseconds nextWait();

    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_port = 0;
    std::string m_input;
    std::string m_output;
    bool m_loggedIn = false;
    std::atomic<int> m_logins{0};
    std::atomic<int> m_connections{0};
    std::atomic<std::int64_t> m_next{0};

    std::mutex m_planMutex;
    FeedPlan m_plan;
    std::int64_t m_planStart = 0;  // the first number of the plan
    std::chrono::steady_clock::time_point m_planAt;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace lw::bench
