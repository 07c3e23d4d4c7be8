#include "settings/mqtt_options.h"

#include <QSettings>
#include <QString>
#include <QSysInfo>
#include <QVariant>
#include <optional>
#include <utility>

#include "settings/credential_file.h"
#include "settings/leitwerk_ini.h"

namespace lw {

namespace {

std::string text(const QSettings& ini, const char* key) {
    return ini.value(key).toString().trimmed().toStdString();
}

long long number(const QSettings& ini, const char* key, long long fallback, long long min,
                 long long max) {
    bool ok = false;
    const long long value = ini.value(key).toString().trimmed().toLongLong(&ok);
    return ok && value >= min && value <= max ? value : fallback;
}

}  // namespace

std::string defaultMqttClientId() {
    // Brokers must accept letters and digits; other characters are left out.
    std::string id = "leitwerk-";
    for (const QChar c : QSysInfo::machineHostName()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-') {
            id += static_cast<char>(c.unicode());
        }
    }
    // Short enough for brokers that keep to the 23 characters of MQTT 3.1.
    return id.size() > 23 ? id.substr(0, 23) : id;
}

std::string loadMqttOptions(const std::string& folder, MqttOptions& options) {
    if (std::string refused = leitwerkIniRefusal(folder); !refused.empty()) {
        options = {};
        return refused;
    }
    const QString path = QString::fromStdString(folder) + "/leitwerk.ini";
    QSettings ini(path, QSettings::IniFormat);
    const MqttOptions defaults;
    const std::string clientId = defaultMqttClientId();
    const std::pair<const char*, QVariant> keys[] = {
        {"MQTT/Server", QString()},
        {"MQTT/Port", defaults.port},
        {"MQTT/Benutzer", QString()},
        {"MQTT/TLS", 0},
        {"MQTT/CADatei", QString()},
        {"MQTT/Praefix", QString::fromStdString(defaults.prefix)},
        {"MQTT/ClientId", QString::fromStdString(clientId)},
        {"MQTT/Warteschlange", defaults.queueLimit},
    };
    bool missing = false;
    for (const auto& [key, fallback] : keys) {
        if (!ini.contains(key)) {
            ini.setValue(key, fallback);
            missing = true;
        }
    }
    options.server = text(ini, "MQTT/Server");
    options.port = static_cast<int>(number(ini, "MQTT/Port", defaults.port, 1, 65535));
    options.user = text(ini, "MQTT/Benutzer");
    options.tls = text(ini, "MQTT/TLS") == "1";
    options.caFile = text(ini, "MQTT/CADatei");
    options.prefix = text(ini, "MQTT/Praefix");
    if (options.prefix.empty()) {
        options.prefix = defaults.prefix;
    }
    options.clientId = text(ini, "MQTT/ClientId");
    if (options.clientId.empty()) {
        options.clientId = clientId;
    }
    options.queueLimit = number(ini, "MQTT/Warteschlange", defaults.queueLimit, 1, 100'000'000);
    if (!missing) {
        return {};
    }
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        return path.toStdString() +
               " kann nicht geschrieben werden; fehlende Einstellungen gelten mit ihren Vorgaben";
    }
    return {};
}

MqttPassword mqttPassword(SecretStore* store) {
    std::string refused;
    if (std::optional<std::string> credential = readCredential(kMqttPasswordCredential, &refused)) {
        return {std::move(*credential), {}};
    }
    if (store == nullptr) {
        return {{}, refused};
    }
    SecretResult result = store->readPassword();
    if (!result.ok) {
        return {{},
                "MQTT-Passwort nicht lesbar (" + result.error.toStdString() +
                    "); Anmeldung am Broker ohne Passwort"};
    }
    return {std::move(result.value), {}};
}

}  // namespace lw
