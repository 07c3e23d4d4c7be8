#pragma once
// Everything that acts on alarms and on their absence, besides the lines: the silence watches,
// the forwarding to the MQTT broker, the rules of alarme.csv and, with a window, tray, sound and
// notifications. Built once telnet.ini is known to be there, from leitwerk.ini beside it.
#include <memory>
#include <string>
#include <vector>

#include "alarms/message_dispatcher.h"
#include "alerting/alarm_alerts.h"
#include "connection/connection_sequence.h"
#include "connection/connection_silence.h"
#include "connection/radio_silence.h"
#include "connection/server_link.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "forward/mqtt_forwarder.h"
#include "pipeline/alarm_pipeline.h"
#include "settings/leitwerk_ini.h"
#include "ui/desktop_alerts.h"
#include "ui/main_window.h"

namespace lw {

class AlarmServices {
  public:
    // ini: leitwerk.ini as read at the start; its problems are reported here. window: nullptr
    // without one. logPath: AW.dat, beside which the broker's queue lives.
    AlarmServices(ProgramState& state, ControlModel& controls, OutputPath& output,
                  const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                  HeldFailure& held, const LeitwerkIni& ini, ConnectionSequence& sequence,
                  AlarmPipeline& alarms, MainWindow* window, std::string logPath);
    ~AlarmServices();

    // Both silence watches; about once a second.
    void tick();

    ConnectionSilence& connectionSilence() { return *m_connectionSilence; }
    RadioSilence& radioSilence() { return *m_radioSilence; }
    AlarmAlerts& alerts() { return *m_alerts; }
    // Null without a window.
    DesktopAlerts* desktopAlerts() { return m_desktopAlerts.get(); }
    // What is wrong in leitwerk.ini, once: on standard error, in the info line, the list and
    // AW.dat. Called after the start line, which it follows in AW.dat.
    void reportSettingsProblems();
    // Null unless [MQTT] names a broker.
    MqttForwarder* forwarder() { return m_forwarder.get(); }
    const AlertOptions& options() const { return m_options; }
    // Where the radio-silence warning goes besides the info line and the log; UTF-8. With a
    // window: the tray and a notification.
    void setSilenceAlert(RadioSilence::Alert alert) { m_silenceAlert = std::move(alert); }

  private:
    void startForwarding(const MqttOptions& options);
    // A line of the client's own about itself (UTF-8): in the list and in AW.dat, whatever
    // the log switch says.
    void logNotice(const std::string& text);
    LinkState linkState() const;

    ProgramState& m_state;
    ControlModel& m_controls;
    OutputPath& m_output;
    const Clock& m_clock;
    ServerLink& m_link;
    MessageDispatcher& m_dispatcher;
    HeldFailure& m_held;
    ConnectionSequence& m_sequence;
    AlarmPipeline& m_alarms;
    MainWindow* m_window;
    std::string m_logPath;
    AlertOptions m_options;
    std::vector<std::string> m_settingsProblems;
    RadioSilence::Alert m_silenceAlert;
    std::unique_ptr<ConnectionSilence> m_connectionSilence;
    std::unique_ptr<RadioSilence> m_radioSilence;
    std::unique_ptr<MqttForwarder> m_forwarder;
    std::unique_ptr<AlarmAlerts> m_alerts;
    std::unique_ptr<DesktopAlerts> m_desktopAlerts;
};

}  // namespace lw
