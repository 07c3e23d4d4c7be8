#pragma once
// The messages beside the alarms (an acknowledgement, the self-test's result) on their way to
// the broker. While it is away the plain ones wait in a bounded queue and go out in order
// once it is back; a retained topic keeps only its newest value, which goes out again after
// every reconnect. Not many are with the broker client at once, so that a flood of them
// never piles up in it. Event thread only; knows nothing of the client.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace lw {

class MqttEventQueue {
  public:
    // Hands one message to the broker client: its message id, or nothing when it can never be
    // sent (it is dropped then).
    using Publish = std::function<std::optional<int>(const std::string& topic,
                                                     const std::string& payload, bool retained)>;

    // `limit`: plain messages kept while they cannot go out; `window`: plain messages with the
    // client unacknowledged.
    MqttEventQueue(std::size_t limit, std::size_t window);

    // True when the oldest waiting message had to go for it, the first time since the queue
    // was last empty: one report for each time the queue runs over.
    bool add(std::string topic, std::string payload, bool retained);
    // The broker is there: hands out the retained values not yet sent in this session, then
    // the waiting plain messages up to the window.
    void pump(const Publish& publish);
    // A new session: every retained value goes out again (one still in flight is resent by the
    // client itself).
    void reconnected();
    // The broker acknowledged `mid`; false when it was no message of this queue.
    bool acknowledged(int mid);

    std::size_t waiting() const { return m_queue.size(); }

  private:
    struct Retained {
        std::string payload;
        bool sent = false;  // in this session, this value
        std::optional<int> inFlight;
    };
    struct Plain {
        std::string topic;
        std::string payload;
    };

    std::size_t m_limit;
    std::size_t m_window;
    std::deque<Plain> m_queue;
    bool m_overrun = false;
    std::unordered_map<int, std::string> m_inFlight;  // mid -> retained topic, "" for a plain one
    std::size_t m_plainInFlight = 0;
    std::map<std::string, Retained> m_retained;
};

}  // namespace lw
