#pragma once
// Builds and connects what acts on alarms and on their absence, besides the lines: the silence
// watches, the history verlauf.db and its copy in the central database, the forwarding to the MQTT
// broker, the rules of alarme.csv and, with a window, tray, sound and notifications. Built once
// telnet.ini is known to be there, from leitwerk.ini beside it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarms/message_dispatcher.h"
#include "alerting/alarm_alerts.h"
#include "connection/connection_sequence.h"
#include "connection/server_link.h"
#include "connection/silence_watches.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/held_failure.h"
#include "core/notice_log.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "forward/home_assistant.h"
#include "forward/mqtt_forwarder.h"
#include "pipeline/alarm_pipeline.h"
#include "probe_alarms.h"
#include "program_self_test.h"
#include "settings/leitwerk_ini.h"
#include "store/central_sync.h"
#include "store/connection_history.h"
#include "store/history_writer.h"
#include "ui/desktop_alerts.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "web_face.h"

namespace lw {

class AlarmServices {
  public:
    // ini: leitwerk.ini as read at the start. window: nullptr without one. logPath: AW.dat,
    // beside which the history and its outbox live. timerDivisor: --timer-divisor.
    AlarmServices(ProgramState& state, ControlModel& controls, OutputPath& output,
                  const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                  HeldFailure& held, const LeitwerkIni& ini, ConnectionSequence& sequence,
                  AlarmPipeline& alarms, MainWindow* window, const std::string& logPath,
                  int timerDivisor);
    ~AlarmServices();

    SilenceWatches& silence() { return m_silence; }
    void tick() { m_silence.tick(); }
    ConnectionSilence& connectionSilence() { return m_silence.connectionSilence(); }
    RadioSilence& radioSilence() { return m_silence.radioSilence(); }
    void setSilenceAlert(RadioSilence::Alert alert) { m_silence.setSilenceAlert(std::move(alert)); }
    AlarmAlerts& alerts() { return *m_alerts; }
    // Null without a window.
    DesktopAlerts* desktopAlerts() { return m_desktopAlerts.get(); }
    HistoryWriter& history() { return *m_history; }
    // Null unless [MQTT] names a broker.
    MqttForwarder* forwarder() { return m_forwarder.get(); }
    const AlertOptions& options() const { return m_options; }
    // The window "Verlauf", made on first use; null before and without a window.
    HistoryWindow* historyWindow() { return m_historyWindow.get(); }
    void openHistoryWindow();
    // leitwerk.ini's problems, once; after the start line, which they follow in AW.dat.
    void reportSettingsProblems();
    // The self-test's first round, after the start line and the settings' problems.
    void startSelfTest();
    ProbeAlarms& probes() { return *m_probes; }
    // [Web]: the web server, once StartUp reported the settings' problems; why it does not
    // run goes where those go (AW.dat, the info line, standard error).
    void startWeb();
    WebFace& web() { return *m_web; }
    OpenAlarms& openAlarms() { return m_alerts->openAlarms(); }
    // The name files were read (again): Home Assistant's vehicle sensors follow fms.csv.
    void namesLoaded(const NameTables& tables);
    SelfTest& selfTest() { return m_selfTest->selfTest(); }

  private:
    TextControl& m_infoLine;
    bool m_window;
    AlertOptions m_options;
    std::vector<std::string> m_settingsProblems;
    NoticeLog m_notices;
    SilenceWatches m_silence;
    // Whether this is still there when a line of the history's thread arrives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<HistoryWriter> m_history;
    // Null unless [Verlauf] Datenbank names a server.
    std::unique_ptr<CentralSync> m_centralSync;
    std::unique_ptr<ConnectionHistory> m_connectionHistory;
    std::unique_ptr<MqttForwarder> m_forwarder;
    // Null unless the forwarder runs and [MQTT] HomeAssistant is on.
    std::unique_ptr<HomeAssistant> m_homeAssistant;
    std::unique_ptr<AlarmAlerts> m_alerts;
    std::unique_ptr<DesktopAlerts> m_desktopAlerts;
    std::unique_ptr<ProbeAlarms> m_probes;
    std::unique_ptr<ProgramSelfTest> m_selfTest;
    std::unique_ptr<WebFace> m_web;
    MainWindow* m_mainWindow = nullptr;
    std::string m_historyFolder;
    // The central history the window may search, when leitwerk.ini names one.
    std::optional<CentralServer> m_centralServer;
    // Ends the connections of the window's requests with this object.
    QObject m_context;
    std::unique_ptr<HistoryWindow> m_historyWindow;
};

}  // namespace lw
