#include "settings/mqtt_options.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <utility>

#include "settings/credential_file.h"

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

// "zvei,fms,pocsag" in any order and case; a list that names none of them forwards every kind
// rather than silently nothing.
void readKinds(const QVariant& value, MqttOptions& options) {
    // QSettings reads a comma-separated value as a list.
    const QStringList words = value.toStringList().join(',').toLower().split(',');
    const auto has = [&words](const char* kind) {
        return std::any_of(words.begin(), words.end(),
                           [kind](const QString& w) { return w.trimmed() == kind; });
    };
    options.zvei = has("zvei");
    options.fms = has("fms");
    options.pocsag = has("pocsag");
    if (!options.zvei && !options.fms && !options.pocsag) {
        options.zvei = options.fms = options.pocsag = true;
    }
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
        {"MQTT/Arten", QStringLiteral("zvei,fms,pocsag")},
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
    readKinds(ini.value("MQTT/Arten"), options);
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
    if (std::optional<std::string> credential = readCredential(kMqttPasswordCredential)) {
        return {std::move(*credential), {}};
    }
    if (store == nullptr) {
        return {};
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
