#pragma once
// The FMS vehicles and their last status from the vehicle, for the wall screen: fed by every
// alarm the pipeline gets, on the event thread.
#include <QDateTime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"

namespace lw {

// "frei" (1, 2), "einsatz" (3, 4, 7, 8), "aus" (6), "sprechwunsch" (0, 5), "sonst".
const char* vehicleStatusGroup(char status);

struct Vehicle {
    std::string code;        // the FMS identifier, letters in capitals
    std::string name;        // Windows-1252; "" when none
    char status = ' ';       // ' ' while only the name is known
    std::string statusText;  // Windows-1252
    QDateTime since;         // when the status began; invalid while none is known
};

class VehicleBoard final : public AlarmSink {
  public:
    using Changed = std::function<void(const Vehicle&)>;

    // An FMS message from the vehicle (direction '0') sets its status; the same status again
    // keeps its time, so a repeat does not make the vehicle look fresh.
    void alarm(const AlarmEvent& event) override;
    // A vehicle known by name only (fms.csv): listed without a status.
    void name(const std::string& code, const std::string& name);
    // Called after each change of a vehicle's status.
    void setChanged(Changed changed) { m_changed = std::move(changed); }

    // Every vehicle, by identifier.
    std::vector<Vehicle> vehicles() const;

  private:
    std::map<std::string, Vehicle> m_vehicles;
    Changed m_changed;
};

}  // namespace lw
