/*
 * Each vehicle has one record in a map keyed by its upper-cased identifier, so "4f" and "4F" share
 * an entry. alarm() and name() both create the record when it is missing, so they may come in
 * either order; vehicles() copies the records out in key order.
 */
#include "alerting/vehicle_board.h"

#include <QString>

namespace lw {

const char* vehicleStatusGroup(char status) {
    switch (status) {
        case '1':
        case '2':
            return "frei";
        case '3':
        case '4':
        case '7':
        case '8':
            return "einsatz";
        case '6':
            return "aus";
        case '0':
        case '5':
            return "sprechwunsch";
        default:
            return "sonst";
    }
}

void VehicleBoard::alarm(const AlarmEvent& event) {
    if (event.kind != AlarmKind::Fms || event.direction != '0' || event.code.empty()) {
        return;
    }
    const std::string code = QString::fromLatin1(event.code).toUpper().toStdString();
    Vehicle& vehicle = m_vehicles[code];
    vehicle.code = code;
    if (!event.name.empty()) {
        vehicle.name = event.name;
    }
    // The validity test also stamps a first message whose status equals the default ' ', so since
    // is set after every accepted message. A repeated '3' leaves it alone; a change to '4'
    // restarts it.
    if (vehicle.status != event.status || !vehicle.since.isValid()) {
        vehicle.status = event.status;
        vehicle.since = QDateTime::currentDateTime();
    }
    vehicle.statusText = event.statusText;
    if (m_changed) {
        m_changed(vehicle);
    }
}

void VehicleBoard::name(const std::string& code, const std::string& name) {
    const std::string key = QString::fromLatin1(code).toUpper().toStdString();
    Vehicle& vehicle = m_vehicles[key];
    vehicle.code = key;
    vehicle.name = name;
}

std::vector<Vehicle> VehicleBoard::vehicles() const {
    std::vector<Vehicle> all;
    all.reserve(m_vehicles.size());
    for (const auto& [code, vehicle] : m_vehicles) {
        all.push_back(vehicle);
    }
    return all;
}

}  // namespace lw
