#include "alarm_services.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "core/text.h"
#include "settings/mqtt_options.h"
#include "settings/secret_store.h"

namespace lw {

AlarmServices::AlarmServices(ProgramState& state, ControlModel& controls, OutputPath& output,
                             const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                             HeldFailure& held, const LeitwerkIni& ini,
                             ConnectionSequence& sequence, AlarmPipeline& alarms,
                             MainWindow* window, std::string logPath)
    : m_state(state),
      m_controls(controls),
      m_output(output),
      m_clock(clock),
      m_link(link),
      m_dispatcher(dispatcher),
      m_held(held),
      m_sequence(sequence),
      m_alarms(alarms),
      m_window(window),
      m_logPath(std::move(logPath)),
      m_options(ini.alerts),
      m_settingsProblems(ini.problems) {
    if (!ini.unwritable.empty()) {
        std::fprintf(stderr, "leitwerk: %s\n", ini.unwritable.c_str());
    }
    m_alarms.setRepeatSeconds(m_options.repeatSeconds);
    m_connectionSilence = std::make_unique<ConnectionSilence>(
        m_state, m_output, m_clock, m_link, m_held, m_sequence, m_options.connectionSilenceMinutes);
    m_radioSilence = std::make_unique<RadioSilence>(
        m_state, m_controls, m_output, m_clock, m_dispatcher, m_held, m_options.radioSilenceMinutes,
        [this](const std::string& title, const std::string& text) {
            if (m_silenceAlert) {
                m_silenceAlert(title, text);
            }
        });
    startForwarding(ini.mqtt);
    m_alerts = std::make_unique<AlarmAlerts>(m_state.AppDir, *m_controls.lblInfo, m_clock,
                                             m_options.commandSeconds);
    m_alerts->setLog([this](const std::string& line) { logNotice(line); });
    if (m_window != nullptr) {
        m_desktopAlerts = std::make_unique<DesktopAlerts>(
            *m_window, [this] { return linkState(); }, m_options.sound);
        m_alerts->setOutputs(m_desktopAlerts->outputs());
        // The tray changes colour the moment the connection's phase does.
        QObject::connect(&m_sequence.phaseState(), &ConnectionPhaseState::changed,
                         &m_desktopAlerts->tray(),
                         [this] { m_desktopAlerts->tray().setLinkState(linkState()); });
        setSilenceAlert([this](const std::string& title, const std::string& text) {
            m_desktopAlerts->warn(QString::fromStdString(title), QString::fromStdString(text));
        });
    }
    m_alerts->start();
    m_alarms.add(AlarmStage::Act, m_alerts.get());
}

AlarmServices::~AlarmServices() = default;

void AlarmServices::tick() {
    m_connectionSilence->tick();
    m_radioSilence->tick();
}

void AlarmServices::startForwarding(const MqttOptions& options) {
    if (!options.enabled()) {
        return;
    }
    KeychainSecretStore store(QStringLiteral("Leitwerk Telnet-Client"),
                              QString::fromLatin1(kMqttPasswordKey));
    // A service has no secret store: there the credential alone, and no complaint about the
    // store in AW.dat at every start.
    const bool storeReachable =
        m_window != nullptr || qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    Result<std::string> password = mqttPassword(storeReachable ? &store : nullptr);
    if (!password) {
        logNotice(password.error());
    }
    // The queue lives beside AW.dat: the state folder of a service, the data folder of a user.
    const std::string folder =
        QFileInfo(QString::fromStdString(m_logPath)).absoluteDir().absolutePath().toStdString();
    m_forwarder = std::make_unique<MqttForwarder>(
        options, password ? std::move(*password) : std::string(), folder,
        [this](const std::string& line) { logNotice(line); });
    m_forwarder->start();
    m_alarms.add(AlarmStage::Record, m_forwarder.get(), AlarmPipeline::Takes::Every);
}

void AlarmServices::reportSettingsProblems() {
    const std::vector<std::string> problems = std::move(m_settingsProblems);
    m_settingsProblems.clear();
    for (const std::string& problem : problems) {
        logNotice(problem);
        if (m_window == nullptr) {
            // Without a window each text of the info line is a line on standard error.
            m_controls.lblInfo->setText(w1252(problem));
        } else {
            std::fprintf(stderr, "leitwerk: %s\n", problem.c_str());
        }
    }
    if (m_window != nullptr && !problems.empty()) {
        std::string info = problems.front();
        if (problems.size() > 1) {
            info += " (und " + std::to_string(problems.size() - 1) + " weitere)";
        }
        m_controls.lblInfo->setText(w1252(info));
    }
}

void AlarmServices::logNotice(const std::string& text) {
    const Stamp now = m_clock.now();
    m_state.OutputLine = now.date + " " + now.time + " - " + w1252(text);
    m_held.run([this] { m_output.showAndAlwaysLog(); });
}

LinkState AlarmServices::linkState() const {
    switch (m_sequence.phase()) {
        case ConnectionPhase::Connected:
            return LinkState::Connected;
        case ConnectionPhase::Connecting:
        case ConnectionPhase::LoggingIn:
        case ConnectionPhase::WaitingToRetry:
            return LinkState::Connecting;
        case ConnectionPhase::Disconnected:
        case ConnectionPhase::Stopped:
            break;
    }
    return LinkState::Disconnected;
}

}  // namespace lw
