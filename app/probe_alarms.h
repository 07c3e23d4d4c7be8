#pragma once
// The probe alarm as the program raises it, from the tray, the command socket or the broker: it
// goes the way of every alarm (list, AW.dat, the store, the broker, the rules of art probe), and
// one line afterwards says how each link went.
#include <QObject>
#include <functional>
#include <string>

#include "alarms/message_dispatcher.h"
#include "alerting/alarm_alerts.h"
#include "core/control_kinds.h"
#include "forward/mqtt_forwarder.h"

namespace lw {

class ProbeAlarms {
  public:
    using Done = std::function<void(const std::string& lineUtf8)>;
    // How long the links have to answer before the line goes out all the same; commands have
    // their time limit of their own, which may be longer.
    static constexpr int kAnswerLimitMs = 10000;

    // `forwarder` may be null (no broker). `log`: a notice for the list and AW.dat.
    ProbeAlarms(MessageDispatcher& dispatcher, AlarmAlerts& alerts, MqttForwarder* forwarder,
                std::function<void(const std::string&)> log, TextControl& infoLine);

    // Event thread. `who` (UTF-8) is named in the probe's line; `done` gets the report's line,
    // which also goes to AW.dat and the info line. A failure to write AW.dat is raised once the
    // probe is on its way, as for every alarm line.
    void raise(const std::string& who, Done done = {});

  private:
    MessageDispatcher& m_dispatcher;
    AlarmAlerts& m_alerts;
    MqttForwarder* m_forwarder;
    std::function<void(const std::string&)> m_log;
    TextControl& m_infoLine;
    QObject m_running;  // parent of the reports under way
};

}  // namespace lw
