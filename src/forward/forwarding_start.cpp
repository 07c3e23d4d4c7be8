#include "forward/forwarding_start.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include "settings/secret_store.h"

namespace lw {

std::unique_ptr<MqttForwarder> startForwarding(const MqttOptions& options, bool window,
                                               const std::string& logPath,
                                               const std::function<void(const std::string&)>& log) {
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
    // The queue lives beside AW.dat: the state folder of a service, the data folder of a user.
    const std::string folder =
        QFileInfo(QString::fromStdString(logPath)).absoluteDir().absolutePath().toStdString();
    auto forwarder = std::make_unique<MqttForwarder>(
        options, password ? std::move(*password) : std::string(), folder, log);
    forwarder->start();
    return forwarder;
}

}  // namespace lw
