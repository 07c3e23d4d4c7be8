#pragma once
// A subscriber of a real broker for the benchmarks: QoS 1, its own network thread, a count of
// what arrived and, when given, a callback for each message with the time it arrived.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct mosquitto;
struct mosquitto_message;

namespace lw::bench {

class MqttReceiver {
  public:
    using Clock = std::chrono::steady_clock;
    // Runs on the receiver's network thread, before count() includes the message.
    using OnMessage = std::function<void(std::string_view payload, Clock::time_point arrived)>;

    MqttReceiver(int port, std::string filter, OnMessage onMessage = {});
    ~MqttReceiver();
    MqttReceiver(const MqttReceiver&) = delete;
    MqttReceiver& operator=(const MqttReceiver&) = delete;

    bool subscribed() const { return m_subscribed; }
    long count() const { return m_count; }

  private:
    static void onConnect(mosquitto* mosq, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int, int, const int*);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);

    std::string m_filter;
    OnMessage m_onMessage;
    mosquitto* m_mosq = nullptr;
    std::atomic<long> m_count{0};
    std::atomic<bool> m_subscribed{false};
};

// The string value of a field of a compact JSON message up to its first quote, empty when the
// field is missing: enough for the values the benchmarks look at, which hold no quote.
std::string_view jsonText(std::string_view payload, std::string_view field);

}  // namespace lw::bench
