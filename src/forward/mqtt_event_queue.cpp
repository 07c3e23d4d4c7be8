/*
 * Keeps plain messages in a queue and retained ones in a map by topic; pump() hands both out and
 * notes their message ids, by which acknowledged() frees the window or the topic. After a new
 * session reconnected() has to run before pump(), and an acknowledgement needs another pump() to
 * send what waited.
 */
#include "forward/mqtt_event_queue.h"

#include <utility>

namespace lw {

MqttEventQueue::MqttEventQueue(std::size_t limit, std::size_t window)
    : m_limit(limit), m_window(window) {}

bool MqttEventQueue::add(std::string topic, std::string payload, bool retained) {
    if (retained) {
        // inFlight stays untouched: pump() holds the new value back until the older one is
        // acknowledged.
        Retained& value = m_retained[std::move(topic)];
        value.payload = std::move(payload);
        value.sent = false;
        return false;
    }
    bool report = false;
    if (m_queue.size() >= m_limit && !m_queue.empty()) {
        m_queue.pop_front();
        report = !m_overrun;
        m_overrun = true;
    }
    m_queue.push_back({std::move(topic), std::move(payload)});
    return report;
}

void MqttEventQueue::pump(const Publish& publish) {
    for (auto& [topic, value] : m_retained) {
        if (value.sent || value.inFlight) {
            continue;  // a newer value goes out when the broker has the one in flight
        }
        // Set even if publish returns nothing, so an unsendable value isn't retried at each pump,
        // only after add() or reconnected().
        value.sent = true;
        value.inFlight = publish(topic, value.payload, true);
        if (value.inFlight) {
            m_inFlight[*value.inFlight] = topic;
        }
    }
    while (m_plainInFlight < m_window && !m_queue.empty()) {
        const Plain plain = std::move(m_queue.front());
        m_queue.pop_front();
        if (const std::optional<int> mid = publish(plain.topic, plain.payload, false)) {
            // The empty topic marks a plain message for acknowledged().
            m_inFlight[*mid] = std::string();
            ++m_plainInFlight;
        }
    }
    if (m_queue.empty()) {
        m_overrun = false;
    }
}

void MqttEventQueue::reconnected() {
    for (auto& [topic, value] : m_retained) {
        if (!value.inFlight) {
            value.sent = false;
        }
    }
}

bool MqttEventQueue::acknowledged(int mid) {
    const auto it = m_inFlight.find(mid);
    if (it == m_inFlight.end()) {
        return false;
    }
    if (it->second.empty()) {
        --m_plainInFlight;
    } else {
        m_retained[it->second].inFlight.reset();
    }
    m_inFlight.erase(it);
    return true;
}

}  // namespace lw
