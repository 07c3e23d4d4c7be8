/*
 * Runs an MQTT subscriber on the network thread of libmosquitto. The constructor connects and
 * starts that thread; onConnect then subscribes, and the broker's answer sets the flag callers
 * wait for before they publish. Each message goes through the callback, if there is one, and then
 * into the count. The static callbacks reach their object through the pointer given to
 * mosquitto_new.
 */
#include "mqtt_receiver.h"

#include <mosquitto.h>

#include <utility>

namespace lw::bench {

MqttReceiver::MqttReceiver(int port, std::string filter, OnMessage onMessage)
    : m_filter(std::move(filter)), m_onMessage(std::move(onMessage)) {
    mosquitto_lib_init();
    m_mosq = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(m_mosq, &MqttReceiver::onConnect);
    mosquitto_subscribe_callback_set(m_mosq, &MqttReceiver::onSubscribe);
    mosquitto_message_callback_set(m_mosq, &MqttReceiver::onMessage);
    mosquitto_connect(m_mosq, "127.0.0.1", port, 60);
    mosquitto_loop_start(m_mosq);
}

MqttReceiver::~MqttReceiver() {
    mosquitto_disconnect(m_mosq);
    // Without force this waits for the thread to end, which the disconnect before it brings about;
    // only then may the handle go.
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

void MqttReceiver::onConnect(mosquitto* mosq, void* self, int rc) {
    if (rc == 0) {
        // Subscribing here also renews the subscription after a reconnect, since a clean session
        // loses it.
        mosquitto_subscribe(mosq, nullptr, static_cast<MqttReceiver*>(self)->m_filter.c_str(), 1);
    }
}

void MqttReceiver::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    static_cast<MqttReceiver*>(self)->m_subscribed = true;
}

void MqttReceiver::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    const auto now = Clock::now();
    auto* r = static_cast<MqttReceiver*>(self);
    if (r->m_onMessage) {
        r->m_onMessage(std::string_view(static_cast<const char*>(message->payload),
                                        static_cast<std::size_t>(message->payloadlen)),
                       now);
    }
    ++r->m_count;
}

std::string_view jsonText(std::string_view payload, std::string_view field) {
    // In {"raw":"AB"} the key starts at 1 and is 7 long, so the value runs from 8 to the quote at
    // 10. The result points into payload and lives no longer.
    const std::string key = "\"" + std::string(field) + "\":\"";
    const auto start = payload.find(key);
    if (start == std::string_view::npos) {
        return {};
    }
    const auto from = start + key.size();
    const auto end = payload.find('"', from);
    return end == std::string_view::npos ? std::string_view() : payload.substr(from, end - from);
}

}  // namespace lw::bench
