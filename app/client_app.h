#pragma once
// Wires the subsystems together: the only place that knows all of them. The engine (the model
// of the controls and every handler on it) runs with or without the window; the window is a
// view bound to the model.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm_services.h"
#include "alarms/alarm_names.h"
#include "connection/command_line.h"
#include "connection/connection_sequence.h"
#include "connection/model_receive_display.h"
#include "connection/program_close.h"
#include "connection/receive_drive.h"
#include "connection/receive_loop.h"
#include "connection/server_link.h"
#include "connection/supervision.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/dialogs.h"
#include "core/field_switches.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "core/result.h"
#include "pipeline/alarm_pipeline.h"
#include "settings/secret_store.h"
#include "settings/settings_handlers.h"
#include "ui/event_bindings.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

namespace lw {

enum class Face { Window, None };

class ClientApp {
  public:
    // dialogs and store default to message boxes and the user's secret store.
    ClientApp(std::string appDir, const Clock& clock, Dialogs* dialogs = nullptr,
              SecretStore* store = nullptr, Face face = Face::Window);
    ~ClientApp();

    // Divides the intervals of all three timers, for tests and diagnosis; call before StartUp.
    void setTimerDivisor(int divisor) { m_timerDivisor = divisor; }
    // How many entries the output list keeps; call before StartUp. Default: as the window's.
    void setListCapacity(std::size_t entries) { m_listCapacity = entries; }
    // Where AW.dat is appended; call before StartUp. Default: AW.dat in the working folder.
    void setLogPath(std::string path) { m_logPath = std::move(path); }
    // With --daten the settings folder is only read: leitwerk.ini gets no missing keys.
    void setSettingsReadOnly(bool readOnly) { m_settingsReadOnly = readOnly; }
    // Called once in StartUp when the model of the controls exists, before the settings are
    // read: a face without a window attaches itself there. Call before StartUp.
    void setModelReady(std::function<void(ControlModel&)> ready) {
        m_modelReady = std::move(ready);
    }
    // A password handed over by the service manager: it wins over telnet.ini and the secret
    // store, which is then not asked. Call before StartUp.
    void setFixedPassword(std::string password) { m_fixedPassword = std::move(password); }

    // Start-up after TitleText: globals, model, window, first texts, settings, start line.
    // Fails when telnet.ini cannot be read.
    Result<> StartUp();

    // True once the program has been ended from inside (first-run No, Yes to end).
    bool ended() const { return m_close && m_close->ended(); }

    // The event-binding table, in its fixed order; without a window only the rows whose
    // source is part of the model.
    const std::vector<EventBinding>& bindings() const { return m_bindings; }

    ProgramState& state() { return m_state; }
    ControlModel& controls() { return *m_controls; }
    // Only with Face::Window.
    MainWindow& window() { return *m_window; }
    Dialogs& dialogs() { return *m_dialogs; }
    OutputPath& output() { return *m_output; }
    ServerLink& link() { return m_link; }
    ConnectionSequence& sequence() { return *m_sequence; }
    Supervision& supervision() { return *m_supervision; }
    CommandLine& commandLine() { return *m_commandLine; }
    ReceiveLoop& receiveLoop() { return *m_receiveLoop; }
    SettingsHandlers& settings() { return *m_settings; }
    FieldSwitches& fieldSwitches() { return *m_fieldSwitches; }
    // Every alarm shown goes through here, marked as a repeat or not.
    AlarmPipeline& alarms() { return m_alarms; }
    // Silence watches, forwarding and alerting; once StartUp has read the settings.
    AlarmServices& alarmServices() { return *m_alarmServices; }
    // Log failures held while a handler finished its path; the bindings raise them.
    HeldFailure& held() { return m_held; }
    // True once the name files have been read in the background (or are not read at all).
    bool namesReady() const { return !m_names || m_names->ready(); }

  private:
    void buildEngine();
    void startAlarmServices(const LeitwerkIni& ini);

    ProgramState m_state;
    std::string m_appDir;
    const Clock& m_clock;
    Face m_face;
    int m_timerDivisor = 1;
    std::size_t m_listCapacity = OutputLines::kCapacity;
    std::string m_logPath = kLogFileName;
    bool m_settingsReadOnly = false;
    std::function<void(ControlModel&)> m_modelReady;
    std::optional<std::string> m_fixedPassword;
    ServerLink m_link{m_state};
    std::unique_ptr<ControlModel> m_controls;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<Dialogs> m_ownDialogs;
    Dialogs* m_dialogs;
    std::unique_ptr<SecretStore> m_ownStore;
    SecretStore* m_store;
    HeldFailure m_held;
    std::unique_ptr<HandlerGuard> m_guard;
    std::unique_ptr<OutputPath> m_output;
    std::unique_ptr<ModelReceiveDisplay> m_display;
    std::unique_ptr<MessageDispatcher> m_dispatcher;
    std::unique_ptr<ConnectionSequence> m_sequence;
    std::unique_ptr<Supervision> m_supervision;
    std::unique_ptr<CommandLine> m_commandLine;
    std::unique_ptr<ReceiveLoop> m_receiveLoop;
    std::unique_ptr<SettingsHandlers> m_settings;
    std::unique_ptr<FieldSwitches> m_fieldSwitches;
    std::vector<EventBinding> m_bindings;
    std::unique_ptr<ReceiveDrive> m_receiveDrive;
    std::unique_ptr<ProgramClose> m_close;
    std::unique_ptr<AlarmNames> m_names;
    AlarmPipeline m_alarms{m_clock};
    std::unique_ptr<AlarmServices> m_alarmServices;
};

}  // namespace lw
