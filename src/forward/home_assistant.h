#pragma once
// The station as a device in Home Assistant, through its MQTT discovery: configs retained under
// homeassistant/<component>/<node id>/<object id>/config describe the entities, whose states
// this publishes retained under the forwarder's prefix. The broker keeps both, and the
// forwarder sends every retained value again after each reconnect, so Home Assistant finds
// them whenever either of the two comes back. Available while <prefix>/status is "online".
//
// Entities: the connection to FUNKWART (<prefix>/verbindung ON/OFF), the newest alarm
// (<prefix>/letzter_alarm, its JSON in <prefix>/letzte as attributes), the count of open alarms
// (<prefix>/offen), one sensor per vehicle of fms.csv (<prefix>/fahrzeug/<Kennung>: its status
// text) and the buttons "Probealarm" and "Alle quittieren", which publish the forwarder's
// commands. Event thread only; never waits.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QString>

#include "alarms/alarm_event.h"
#include "names/alias_table.h"
#include "settings/mqtt_options.h"

namespace lw {

class MqttForwarder;

// More sensors than a fire station has vehicles: a list of a whole county stays usable.
inline constexpr std::size_t kHomeAssistantVehicleLimit = 500;
// Home Assistant refuses a longer state.
inline constexpr int kHomeAssistantStateLength = 255;

struct HomeAssistantVehicle {
    std::string id;    // the identifier as fms.csv has it, letters in capitals
    std::string name;  // Windows-1252
};

// The vehicles of fms.csv: each row whose key has no wildcard, since a key with '?' or '*'
// stands for a group of vehicles, not one.
std::vector<HomeAssistantVehicle> homeAssistantVehicles(const AliasTable& fms);

// `text` (UTF-8) as a node or object id: every character outside [a-zA-Z0-9_-] becomes '_';
// nothing left gives "leitwerk".
std::string homeAssistantId(const std::string& text);

class HomeAssistant final : public AlarmSink {
  public:
    using Report = std::function<void(const std::string&)>;

    // `station` (UTF-8): [Verlauf] Station or the host name, names the device and its ids.
    // `forwarder` must outlive this. `report`: German lines for AW.dat.
    HomeAssistant(const MqttOptions& options, const std::string& station, MqttForwarder& forwarder,
                  Report report);

    // Publishes the configs of the fixed entities and the first states (not connected, no
    // alarm open); once.
    void start();

    // Logged in to FUNKWART or not: at every change of the connection's phase.
    void connectionChanged(bool loggedIn);
    // At every change of the open alarms.
    void openAlarmsChanged(std::size_t count);
    // fms.csv read (again): a sensor for each new or renamed vehicle, and the config and state
    // of each one no longer there emptied, which removes its sensor. None while [MQTT] Arten
    // leaves FMS out.
    void vehiclesChanged(const std::vector<HomeAssistantVehicle>& vehicles);

    // The newest alarm of a kind forwarded, and an FMS status from a vehicle with a sensor.
    void alarm(const AlarmEvent& event) override;

  private:
    QJsonObject entity(const QString& name, const std::string& objectId) const;
    void publishConfig(const std::string& component, const std::string& objectId,
                       const QJsonObject& config);
    void removeConfig(const std::string& component, const std::string& objectId);
    void publishState(const std::string& suffix, std::string state);
    void publishVehicle(const std::string& id, const std::string& name);
    std::string configTopic(const std::string& component, const std::string& objectId) const;

    MqttOptions m_options;
    MqttForwarder& m_forwarder;
    Report m_report;
    std::string m_prefix;  // UTF-8, cleaned
    std::string m_node;
    QJsonObject m_device;
    std::map<std::string, std::string> m_vehicles;  // id -> name, as published
    bool m_started = false;
    bool m_limitReported = false;
};

}  // namespace lw
