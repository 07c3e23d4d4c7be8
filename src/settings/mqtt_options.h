#pragma once
// [MQTT] in leitwerk.ini: where every alarm is forwarded. The broker's password is never in
// the file: the service manager hands it over as the credential "mqtt-passwort", or else the
// user's secret store holds it.
#include <string>

#include "settings/secret_store.h"

namespace lw {

inline constexpr const char* kMqttPasswordCredential = "mqtt-passwort";
inline constexpr const char* kMqttPasswordKey = "MQTT-Passwort";

struct MqttOptions {
    std::string server;               // Server: host name or address; empty: no forwarding
    int port = 1883;                  // Port
    std::string user;                 // Benutzer: empty: no login
    bool tls = false;                 // TLS: 0/1
    std::string caFile;               // CADatei: empty: the system's certificate authorities
    std::string prefix = "leitwerk";  // Praefix: first levels of every topic
    std::string clientId;             // ClientId: default "leitwerk-<host name>"
    long long queueLimit = 100000;    // Warteschlange: alarms kept while the broker is away
    // Arten: the kinds forwarded, whatever the display switches of telnet.ini show.
    bool zvei = true;
    bool fms = true;
    bool pocsag = true;

    bool enabled() const { return !server.empty(); }
};

// "leitwerk-" and this machine's host name, reduced to characters every broker accepts.
std::string defaultMqttClientId();

// Reads [MQTT] from leitwerk.ini in `folder` and writes the missing keys with their defaults.
// Out-of-range numbers keep their default. Returns the message for standard error when the
// defaults could not be written (the values are used all the same), or "" when all is well.
std::string loadMqttOptions(const std::string& folder, MqttOptions& options);

struct MqttPassword {
    std::string value;    // empty: log in without a password
    std::string problem;  // German line for AW.dat when the store could not be read, else ""
};

// The credential "mqtt-passwort" when the service manager gives one, else the entry of
// `store` (KeychainSecretStore(service, kMqttPasswordKey)); nullptr: the credential only.
MqttPassword mqttPassword(SecretStore* store);

}  // namespace lw
