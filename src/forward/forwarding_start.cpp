/*
 * Turns the options into a running forwarder: the password is read first, since the constructor
 * takes it, and a failed read goes to log without stopping the start.
 */
#include "forward/forwarding_start.h"

#include <algorithm>
#include <chrono>

#include <QtGlobal>

#include "settings/secret_store.h"

namespace lw {

std::unique_ptr<MqttForwarder> startForwarding(const MqttOptions& options, bool window,
                                               HistoryWriter& history,
                                               const std::function<void(const std::string&)>& log,
                                               int timerDivisor) {
    if (!options.enabled()) {
        return nullptr;
    }
    KeychainSecretStore store(QStringLiteral("Leitwerk Telnet-Client"),
                              QString::fromLatin1(kMqttPasswordKey));
    const bool storeReachable = window || qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    Result<std::string> password = mqttPassword(storeReachable ? &store : nullptr);
    if (!password) {
        log(password.error());
    }
    // Without a password the forwarder still starts, with an empty one.
    auto forwarder = std::make_unique<MqttForwarder>(
        options, password ? std::move(*password) : std::string(), history, log);
    // The inner max keeps a divisor of 0 or less from dividing by zero or giving a negative wait:
    // 0 and 1 give 30000 ms, 10 gives 3000 ms.
    forwarder->setMaxRetryDelay(std::chrono::milliseconds(30000 / std::max(1, timerDivisor)));
    forwarder->start();
    return forwarder;
}

}  // namespace lw
