#include "settings/mqtt_options.h"

#include <QCryptographicHash>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <optional>
#include <utility>

#include "settings/credential_file.h"
#include "settings/ini_reader.h"

namespace lw {

namespace {

constexpr std::size_t kLongestId = 23;  // what brokers of MQTT 3.1 accept

// Letters, digits and '-' of the host name: every broker accepts these.
std::string hostPart() {
    std::string host;
    for (const QChar c : QSysInfo::machineHostName()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-') {
            host += static_cast<char>(c.unicode());
        }
    }
    return host;
}

void readKinds(const std::vector<std::string>& words, MqttOptions& options) {
    const auto has = [&words](const char* kind) {
        return std::find(words.begin(), words.end(), kind) != words.end();
    };
    options.zvei = has("zvei");
    options.fms = has("fms");
    options.pocsag = has("pocsag");
}

}  // namespace

std::string legacyMqttClientId() {
    const std::string id = "leitwerk-" + hostPart();
    return id.size() > kLongestId ? id.substr(0, kLongestId) : id;
}

std::string derivedMqttClientId(const std::string& folder) {
    // The host is in the hash too: it is cut short where the id would be too long.
    const QString path = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8() + '\n' + path.toUtf8(),
                                 QCryptographicHash::Sha256)
            .left(4)
            .toHex();
    const std::string tail = "-" + hash.toStdString();
    std::string head = "leitwerk-" + hostPart();
    head.resize(std::min(head.size(), kLongestId - tail.size()));
    if (head.back() == '-') {
        head.pop_back();
    }
    return head + tail;
}

void readMqttOptions(IniReader& ini, const std::string& folder, MqttOptions& options) {
    const MqttOptions defaults;
    options.server = ini.text("MQTT/Server");
    options.port = static_cast<int>(ini.number("MQTT/Port"));
    options.user = ini.text("MQTT/Benutzer");
    // Unclear is neither: no connection, so that the password never goes out in plain text.
    const std::optional<bool> tls =
        ini.strictFlag("MQTT/TLS",
                       "die Weiterleitung an den MQTT-Broker startet nicht, bis TLS in "
                       "leitwerk.ini richtig gesetzt ist (Alarme bleiben in der Warteschlange)");
    options.tls = tls.value_or(true);
    options.tlsUnclear = !tls.has_value();
    options.caFile = ini.text("MQTT/CADatei");
    options.prefix = ini.text("MQTT/Praefix");
    if (options.prefix.empty()) {
        options.prefix = defaults.prefix;
    }
    options.clientId = ini.text("MQTT/ClientId");
    if (!options.clientId.empty() && options.clientId == legacyMqttClientId()) {
        // Written by an older version, not by the user: the same on every folder of the host.
        ini.replace("MQTT/ClientId", "");
        options.clientId.clear();
    }
    if (options.clientId.empty()) {
        options.clientId = derivedMqttClientId(folder);
    }
    options.queueLimit = ini.number("MQTT/Warteschlange");
    readKinds(ini.words("MQTT/Arten"), options);
    options.homeAssistant = ini.flag("MQTT/HomeAssistant");
}

Result<std::string> mqttPassword(SecretStore* store) {
    return credentialOrStoredPassword(kMqttPasswordCredential, store, "MQTT-Passwort",
                                      "Anmeldung am Broker ohne Passwort");
}

}  // namespace lw
