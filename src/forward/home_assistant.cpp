/*
 * Describes the station's entities as retained JSON configs and feeds them retained states, all
 * through the forwarder. start() announces the fixed entities and their first values;
 * vehiclesChanged() compares a new list with m_vehicles and publishes only the differences.
 * alarm() looks vehicles up in that same map, so a status goes out only for a vehicle announced
 * before. The prefix, node id and device block are set once in the constructor and shared by the
 * configs.
 */
#include "forward/home_assistant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <utility>

#include "alarms/alarm_payload.h"
#include "core/cp1252.h"
#include "forward/mqtt_forwarder.h"

namespace lw {

namespace {

constexpr const char* kDiscoveryPrefix = "homeassistant";

std::string json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// Within Home Assistant's limit; the texts come from Windows-1252, so no character is split.
std::string state(QString text) {
    // Cut before the conversion to UTF-8, so the limit counts characters, not bytes: 300 times "ä"
    // leaves 255 of them, 510 bytes.
    return text.left(kHomeAssistantStateLength).toStdString();
}

// Changes ASCII letters only, whatever the locale. The vehicle list and alarm() both pass through
// here, so a row "6a01" and a code "6A01" meet under one key in m_vehicles.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The name, else the code (a POCSAG address with its sub-address letter), as the open alarms
// label it.
QString alarmLabel(const AlarmEvent& event) {
    QString name = fromCp1252(event.name).simplified();
    // simplified() strips and collapses white space, so a name of blanks alone counts as none and
    // the code is used.
    if (!name.isEmpty()) {
        return name;
    }
    QString code = fromCp1252(event.code).simplified();
    // A space stands for no sub-address. Code "1234567" with 'B' gives "1234567B".
    if (event.kind == AlarmKind::Pocsag && event.subAddress != ' ') {
        code += QChar::fromLatin1(event.subAddress);
    }
    return code.isEmpty() ? QString::fromLatin1(alarmKindName(event.kind)) : code;
}

QString vehicleName(const std::string& id, const std::string& name) {
    const QString text = fromCp1252(name).simplified();
    return text.isEmpty() ? QStringLiteral("Fahrzeug ") + utf8(id) : text;
}

}  // namespace

// Keeps the table's order, which vehiclesChanged() relies on for duplicates and for its limit.
// Rows differing only in case get the same id here and are merged there.
std::vector<HomeAssistantVehicle> homeAssistantVehicles(const AliasTable& fms) {
    std::vector<HomeAssistantVehicle> vehicles;
    for (const auto& [code, description] : fms.exactEntries()) {
        vehicles.push_back({upper(code), description});
    }
    return vehicles;
}

// Goes through UTF-16 units instead of bytes, so "Süd 1" becomes "S_d_1" with one underscore for
// the umlaut, not two.
std::string homeAssistantId(const std::string& text) {
    std::string id;
    for (const QChar c : utf8(text)) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '_' || u == '-';
        id += kept ? static_cast<char>(u) : '_';
    }
    return id.empty() ? std::string("leitwerk") : id;
}

HomeAssistant::HomeAssistant(const MqttOptions& options, const std::string& station,
                             MqttForwarder& forwarder, Report report)
    : m_options(options),
      m_forwarder(forwarder),
      m_report(std::move(report)),
      m_prefix(topicPrefix(options.prefix)),
      m_node(homeAssistantId(station)) {
    // Each config carries this block, and Home Assistant groups entities into one device by the
    // identifiers. They come from the node id, so a changed station name appears as a new device.
    m_device.insert(QStringLiteral("identifiers"),
                    QJsonArray{QString::fromStdString("leitwerk_" + m_node)});
    m_device.insert(QStringLiteral("name"), QStringLiteral("Leitwerk ") + utf8(station));
    m_device.insert(QStringLiteral("manufacturer"), QStringLiteral("Leitwerk"));
    m_device.insert(QStringLiteral("model"), QStringLiteral("Telnet-Client"));
    m_device.insert(QStringLiteral("sw_version"), QStringLiteral(LW_VERSION));
}

// Publishing and removing must arrive at the same topic, so both build it here: component
// "sensor", node "Wache_1" and object "offen" give "homeassistant/sensor/Wache_1/offen/config".
std::string HomeAssistant::configTopic(const std::string& component,
                                       const std::string& objectId) const {
    return std::string(kDiscoveryPrefix) + "/" + component + "/" + m_node + "/" + objectId +
           "/config";
}

// The part common to the configs; the caller adds the state or command topic. The node id within
// unique_id keeps stations with different node ids apart on one broker.
QJsonObject HomeAssistant::entity(const QString& name, const std::string& objectId) const {
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("unique_id"), utf8("leitwerk_" + m_node + "_" + objectId));
    o.insert(QStringLiteral("availability_topic"), utf8(m_prefix + "/status"));
    o.insert(QStringLiteral("payload_available"), QStringLiteral("online"));
    o.insert(QStringLiteral("payload_not_available"), QStringLiteral("offline"));
    o.insert(QStringLiteral("device"), m_device);
    return o;
}

void HomeAssistant::publishConfig(const std::string& component, const std::string& objectId,
                                  const QJsonObject& config) {
    m_forwarder.publishAbsolute(configTopic(component, objectId), json(config), true);
}

void HomeAssistant::removeConfig(const std::string& component, const std::string& objectId) {
    // Home Assistant removes the entity of an empty config; the broker forgets the topic.
    m_forwarder.publishAbsolute(configTopic(component, objectId), std::string(), true);
}

// Retained, so Home Assistant gets the value even when it subscribes later. An empty value clears
// the topic at the broker, which vehiclesChanged() uses for a vehicle that is gone.
void HomeAssistant::publishState(const std::string& suffix, std::string value) {
    m_forwarder.publishEvent(suffix, std::move(value), true);
}

void HomeAssistant::start() {
    // A second run would set the published states back to OFF and 0, whatever they are by then.
    if (m_started) {
        return;
    }
    m_started = true;
    const auto topic = [this](const char* suffix) { return utf8(m_prefix + "/" + suffix); };

    QJsonObject connection = entity(QStringLiteral("Verbindung zu FUNKWART"), "verbindung");
    connection.insert(QStringLiteral("device_class"), QStringLiteral("connectivity"));
    connection.insert(QStringLiteral("state_topic"), topic("verbindung"));
    // Must stay the words connectionChanged() publishes; Home Assistant compares them literally.
    connection.insert(QStringLiteral("payload_on"), QStringLiteral("ON"));
    connection.insert(QStringLiteral("payload_off"), QStringLiteral("OFF"));
    publishConfig("binary_sensor", "verbindung", connection);

    QJsonObject last = entity(QStringLiteral("Letzter Alarm"), "letzter_alarm");
    last.insert(QStringLiteral("state_topic"), topic("letzter_alarm"));
    last.insert(QStringLiteral("json_attributes_topic"), topic("letzte"));
    last.insert(QStringLiteral("icon"), QStringLiteral("mdi:alarm-light"));
    publishConfig("sensor", "letzter_alarm", last);

    QJsonObject open = entity(QStringLiteral("Offene Alarme"), "offene_alarme");
    open.insert(QStringLiteral("state_topic"), topic("offen"));
    // Makes Home Assistant keep statistics of the value, which therefore has to stay a plain
    // number.
    open.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
    open.insert(QStringLiteral("icon"), QStringLiteral("mdi:bell-alert"));
    publishConfig("sensor", "offene_alarme", open);

    QJsonObject probe = entity(QStringLiteral("Probealarm"), "probealarm");
    probe.insert(QStringLiteral("command_topic"), topic("befehl/probealarm"));
    // parseMqttCommand() ignores the content for this command, so the word itself is free; it only
    // has to be within the length limit.
    probe.insert(QStringLiteral("payload_press"), QStringLiteral("PRESS"));
    probe.insert(QStringLiteral("icon"), QStringLiteral("mdi:alarm-light-outline"));
    publishConfig("button", "probealarm", probe);

    QJsonObject acknowledge = entity(QStringLiteral("Alle quittieren"), "alle_quittieren");
    acknowledge.insert(QStringLiteral("command_topic"), topic("befehl/quittieren"));
    // The word the forwarder's acknowledgement command takes for every open alarm.
    acknowledge.insert(QStringLiteral("payload_press"), QStringLiteral("alle"));
    acknowledge.insert(QStringLiteral("icon"), QStringLiteral("mdi:check-all"));
    publishConfig("button", "alle_quittieren", acknowledge);

    // First values, so that the sensors don't stand at "unknown" until something happens. They
    // replace whatever was published before start(), so the real state has to be reported after
    // it.
    connectionChanged(false);
    openAlarmsChanged(0);
}

void HomeAssistant::connectionChanged(bool loggedIn) {
    publishState("verbindung", loggedIn ? "ON" : "OFF");
}

void HomeAssistant::openAlarmsChanged(std::size_t count) {
    publishState("offen", std::to_string(count));
}

void HomeAssistant::publishVehicle(const std::string& id, const std::string& name) {
    // The object id and the state topic clean the identifier in different ways; vehiclesChanged()
    // and alarm() must use the same two functions to hit the same topics. A new name leaves both
    // unchanged, so the sensor is renamed, not doubled.
    const std::string objectId = "fahrzeug_" + homeAssistantId(id);
    QJsonObject vehicle = entity(vehicleName(id, name), objectId);
    vehicle.insert(QStringLiteral("state_topic"), utf8(m_prefix + "/fahrzeug/" + topicSegment(id)));
    vehicle.insert(QStringLiteral("icon"), QStringLiteral("mdi:fire-truck"));
    publishConfig("sensor", objectId, vehicle);
}

void HomeAssistant::vehiclesChanged(const std::vector<HomeAssistantVehicle>& vehicles) {
    std::map<std::string, std::string> now;
    // With FMS left out `now` stays empty, so the loop below removes each vehicle published
    // earlier.
    if (m_options.fms) {
        for (const HomeAssistantVehicle& vehicle : vehicles) {
            // The map's size counts distinct ids, so repeated rows use up none of the 500. The
            // flag is never reset: reading a long list again gives no second line.
            if (now.size() >= kHomeAssistantVehicleLimit) {
                if (!m_limitReported && m_report) {
                    m_limitReported = true;
                    m_report("Home Assistant: fms.csv nennt mehr als " +
                             std::to_string(kHomeAssistantVehicleLimit) +
                             " Fahrzeuge; nur die ersten erhalten einen Sensor");
                }
                break;
            }
            // The earlier row wins, as in the name lookup.
            now.emplace(vehicle.id, vehicle.name);
        }
    }
    // Removals go first: when a row changes from "A.B" to "A_B", both share the object id
    // "fahrzeug_A_B", and the new config must be the last one on that topic.
    for (const auto& [id, name] : m_vehicles) {
        if (now.find(id) == now.end()) {
            removeConfig("sensor", "fahrzeug_" + homeAssistantId(id));
            publishState("fahrzeug/" + topicSegment(id), std::string());
        }
    }
    for (const auto& [id, name] : now) {
        const auto known = m_vehicles.find(id);
        // Unchanged vehicles are passed over, so reading the same list again publishes nothing.
        if (known == m_vehicles.end() || known->second != name) {
            publishVehicle(id, name);
        }
    }
    // Last, because both loops compare with the list published before; from here on alarm() goes
    // by the new one.
    m_vehicles = std::move(now);
}

void HomeAssistant::alarm(const AlarmEvent& event) {
    if (!MqttForwarder::forwards(m_options, event.kind)) {
        return;
    }
    // Each forwarded kind updates this sensor; what follows concerns a vehicle's own sensor and
    // needs an FMS alarm of direction '0'.
    publishState("letzter_alarm", state(alarmLabel(event)));
    if (event.kind != AlarmKind::Fms || event.direction != '0') {
        return;
    }
    const std::string id = upper(event.code);
    if (m_vehicles.find(id) == m_vehicles.end()) {
        return;  // no sensor: a vehicle unknown never makes a topic of its own
    }
    QString text = fromCp1252(event.statusText).simplified();
    // Without a status text the bare status is shown: '3' gives "Status 3".
    if (text.isEmpty()) {
        text = QStringLiteral("Status ") + fromCp1252(std::string(1, event.status)).simplified();
    }
    publishState("fahrzeug/" + topicSegment(id), state(text));
}

}  // namespace lw
