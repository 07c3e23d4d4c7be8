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
    std::string clientId;             // ClientId: unset, derived (derivedMqttClientId)
    long long queueLimit = 100000;    // Warteschlange: alarms kept while the broker is away
    // TLS= neither yes nor no: the forwarder keeps the alarms but never connects, in plain
    // text least of all.
    bool tlsUnclear = false;
    // Arten: the kinds forwarded, whatever the display switches of telnet.ini show.
    bool zvei = true;
    bool fms = true;
    bool pocsag = true;
    // HomeAssistant: 0/1, the discovery messages that make the station a device there.
    bool homeAssistant = false;

    bool enabled() const { return !server.empty(); }
};

class IniReader;

// The client id of a program that was given none: one per host and settings folder, so that
// the window and the service of one host, or a copied leitwerk.ini, never share one (a broker
// throws the older of two connections with one id off). "leitwerk-<host>-<8 hex digits of a
// hash of the host name and the folder's absolute path>", at most 23 characters of letters,
// digits and '-', which every broker accepts.
std::string derivedMqttClientId(const std::string& folder);

// "leitwerk-<host name>": what earlier versions wrote into leitwerk.ini as the default; it
// counts as unset.
std::string legacyMqttClientId();

// [MQTT] of leitwerk.ini in `folder` (loadLeitwerkIni reads the whole file).
void readMqttOptions(IniReader& ini, const std::string& folder, MqttOptions& options);

// The credential "mqtt-passwort" when the service manager gives one, else the entry of
// `store` (KeychainSecretStore(service, kMqttPasswordKey)); nullptr: the credential only.
// Empty: log in without a password. A failure carries the German line for AW.dat, and the
// login goes on without a password.
Result<std::string> mqttPassword(SecretStore* store);

}  // namespace lw
