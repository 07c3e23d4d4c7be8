#pragma once
// Forwarding as [MQTT] of leitwerk.ini asks for it: the broker's password from the secret
// store, the alarms from the outbox of the history beside AW.dat.
#include <functional>
#include <memory>
#include <string>

#include "forward/mqtt_forwarder.h"
#include "settings/mqtt_options.h"

namespace lw {

// Null unless options name a broker; else a started forwarder. window: the program has one;
// without one and without a session bus there is no secret store (a service), so only the
// credential counts and AW.dat gets no complaint about the store at every start. history: its
// writer, built with MqttForwarder::outboxFor(options). log: a line for the list and AW.dat
// (UTF-8). timerDivisor: --timer-divisor, which shortens the longest wait between attempts.
std::unique_ptr<MqttForwarder> startForwarding(const MqttOptions& options, bool window,
                                               HistoryWriter& history,
                                               const std::function<void(const std::string&)>& log,
                                               int timerDivisor = 1);

}  // namespace lw
