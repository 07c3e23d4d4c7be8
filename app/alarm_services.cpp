#include "alarm_services.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "forward/forwarding_start.h"
#include "settings/settings_problems.h"

namespace lw {

AlarmServices::AlarmServices(ProgramState& state, ControlModel& controls, OutputPath& output,
                             const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                             HeldFailure& held, const LeitwerkIni& ini,
                             ConnectionSequence& sequence, AlarmPipeline& alarms,
                             MainWindow* window, const std::string& logPath)
    : m_infoLine(*controls.lblInfo),
      m_window(window != nullptr),
      m_options(ini.alerts),
      m_settingsProblems(ini.problems),
      m_notices(state, output, clock, held),
      m_silence(state, controls, output, clock, link, dispatcher, held, sequence,
                m_options.connectionSilenceMinutes, m_options.radioSilenceMinutes) {
    if (!ini.unwritable.empty()) {
        std::fprintf(stderr, "leitwerk: %s\n", ini.unwritable.c_str());
    }
    alarms.setRepeatSeconds(m_options.repeatSeconds);
    HistoryWriter::Options history;
    history.folder = QFileInfo(QString::fromStdString(logPath)).absolutePath().toStdString();
    history.retentionDays = ini.historyDays;
    // The writer's thread hands its lines to the event thread, which writes AW.dat.
    history.report = [alive = std::weak_ptr<int>(m_alive),
                      log = m_notices.writer()](const std::string& line) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, log, line] {
                if (alive.lock()) {
                    log(line);
                }
            },
            Qt::QueuedConnection);
    };
    m_history = std::make_unique<HistoryWriter>(std::move(history));
    m_history->connectionEvent(ConnectionEventKind::Start, "Programm gestartet");
    m_connectionHistory = std::make_unique<ConnectionHistory>(sequence.phaseState(), *m_history);
    alarms.add(AlarmStage::Record, m_history.get(), AlarmPipeline::Takes::Every);
    m_forwarder = startForwarding(ini.mqtt, m_window, logPath, m_notices.writer());
    if (m_forwarder) {
        alarms.add(AlarmStage::Record, m_forwarder.get(), AlarmPipeline::Takes::Every);
    }
    m_alerts = std::make_unique<AlarmAlerts>(state.AppDir, *controls.lblInfo, clock,
                                             m_options.commandSeconds);
    m_alerts->setLog(m_notices.writer());
    if (window != nullptr) {
        m_desktopAlerts =
            std::make_unique<DesktopAlerts>(*window, sequence.phaseState(), m_options.sound);
        m_alerts->setOutputs(m_desktopAlerts->outputs());
        setSilenceAlert([this](const std::string& title, const std::string& text) {
            m_desktopAlerts->warn(QString::fromStdString(title), QString::fromStdString(text));
        });
    }
    m_alerts->start();
    alarms.add(AlarmStage::Act, m_alerts.get());
    if (m_desktopAlerts) {
        alarms.add(AlarmStage::Show, m_desktopAlerts.get());
    }
}

AlarmServices::~AlarmServices() {
    m_history->connectionEvent(ConnectionEventKind::Stop, "Programm beendet");
}

void AlarmServices::reportSettingsProblems() {
    const std::vector<std::string> problems = std::move(m_settingsProblems);
    m_settingsProblems.clear();
    lw::reportSettingsProblems(problems, m_window, m_infoLine, m_notices.writer());
}

}  // namespace lw
