/*
 * Sets up, in one long constructor, the path of a received alarm: the history writer records it,
 * the rules act on it, the desktop and Home Assistant show it. Construction follows the data: the
 * writer's options are filled completely before the writer is made, and forwarder, rules and faces
 * then build on it. Callbacks from the writer's thread come back to the event thread as queued
 * calls guarded by m_alive. The settings' problems, the web server and the self-test wait in
 * members until the caller asks for them after the start line.
 */
#include "alarm_services.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/journal_stream.h"
#include "core/login_name.h"
#include "forward/central_start.h"
#include "forward/forwarding_start.h"
#include "settings/settings_problems.h"

namespace lw {

namespace {

// How long commands, sound and notification wait for an alarm's record at most: a commit takes
// a few milliseconds; a disk that hangs must not hold back the alarm.
constexpr std::chrono::milliseconds kRecordWait{250};

}  // namespace

// The initialisers run in the order the header declares the members, so m_options is filled before
// m_silence takes its minutes from it. Moving either declaration would hand the watches unset
// values.
AlarmServices::AlarmServices(ProgramState& state, ControlModel& controls, OutputPath& output,
                             const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                             HeldFailure& held, const LeitwerkIni& ini,
                             ConnectionSequence& sequence, AlarmPipeline& alarms,
                             MainWindow* window, const std::string& logPath, int timerDivisor)
    : m_infoLine(*controls.lblInfo),
      m_window(window != nullptr),
      m_options(ini.alerts),
      m_settingsProblems(ini.problems),
      m_notices(state, output, clock, held),
      m_silence(state, controls, output, clock, link, dispatcher, held, sequence,
                m_options.connectionSilenceMinutes, m_options.radioSilenceMinutes) {
    // This one goes to standard error at once, while ini.problems wait in m_settingsProblems for
    // reportSettingsProblems().
    if (!ini.unwritable.empty()) {
        std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(JournalPriority::Warning).c_str(),
                     ini.unwritable.c_str());
    }
    alarms.setRepeatSeconds(m_options.repeatSeconds);
    HistoryWriter::Options history;
    // A bare file name resolves against the working folder: "AW.dat" gives that folder itself,
    // "/srv/lw/AW.dat" gives "/srv/lw".
    history.folder = QFileInfo(QString::fromStdString(logPath)).absolutePath().toStdString();
    history.retentionDays = ini.historyDays;
    // --timer-divisor reaches every interval, so that tests see a retry in moments.
    const auto divided = [timerDivisor](int ms) {
        // A divisor of 0 or less counts as 1, and the result stays at 1 ms or more: 5000 by 100
        // gives 50, while 500 by 1000 gives 0 and is raised to 1.
        return std::max(1, ms / std::max(1, timerDivisor));
    };
    history.retryMilliseconds = divided(history.retryMilliseconds);
    if (ini.mqtt.enabled()) {
        history.outbox = MqttForwarder::outboxFor(ini.mqtt);
        // The floor of 1 comes before the cast, as a negative limit would turn into a huge
        // unsigned number.
        history.outboxLimit = static_cast<std::size_t>(std::max<long long>(1, ini.mqtt.queueLimit));
    }
    // The writer's thread hands its news to the event thread: lines for AW.dat, alarms kept
    // (the actions wait for them), and the outbox for the forwarder.
    const auto onEventThread = [alive = std::weak_ptr<int>(m_alive)](std::function<void()> call) {
        // The call is queued on the application object and so runs on the event thread in a later
        // pass of its loop, never inside the writer's own call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, call = std::move(call)] {
                // Looked at when the call runs, not when it is queued: a call still waiting when
                // this object is destroyed finds m_alive gone and is dropped, before it can touch
                // a captured this.
                if (alive.lock()) {
                    call();
                }
            },
            Qt::QueuedConnection);
    };
    // The log function is captured by value, so writing a line does not go through this.
    history.report = [onEventThread, log = m_notices.writer()](const std::string& line) {
        onEventThread([log, line] { log(line); });
    };
    // The pipeline is captured by reference and has to outlive this object; ClientApp declares it
    // ahead of m_alarmServices for that order.
    history.recorded = [onEventThread, &alarms, this](std::uint64_t count) {
        onEventThread([&alarms, count, this] {
            alarms.recorded(count);
            // An open window shows the new alarms that match its filter.
            if (m_historyWindow && m_historyWindow->isVisible()) {
                // A hidden window is left alone, since openHistoryWindow() searches anew when it
                // is shown again.
                m_historyWindow->alarmsAdded();
            }
        });
    };
    // The forwarder is made after the writer and stays null without a broker, so it is tested when
    // the call runs.
    history.outboxChanged = [onEventThread, this](std::size_t pending) {
        onEventThread([this, pending] {
            if (m_forwarder) {
                m_forwarder->outboxChanged(pending);
            }
        });
    };
    // Kept here because history is moved into the writer further down, while the window, the web
    // face and the self-test still need the folder.
    m_historyFolder = history.folder;
    if (ini.central.enabled()) {
        // The sync's lines go the same way as the writer's.
        CentralSync::Options sync;
        sync.folder = history.folder;
        // Without a window the session bus address in the environment decides; a process started
        // outside a desktop session may not have one.
        const bool storeReachable =
            m_window || qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        sync.server = centralServerFor(ini.central, storeReachable, m_notices.writer());
        // Copied before sync is moved away; the history window gets this copy.
        m_centralServer = sync.server;
        sync.report = history.report;
        sync.pollMilliseconds = divided(sync.pollMilliseconds);
        sync.retryMilliseconds = divided(sync.retryMilliseconds);
        sync.longestRetryMilliseconds = divided(sync.longestRetryMilliseconds);
        m_centralSync = std::make_unique<CentralSync>(std::move(sync));
        history.central = true;
        // Writer and sync need each other: the writer's options take the waker of a sync that
        // exists but does not run yet, and the sync starts only once the writer can give it the
        // acknowledger.
        history.centralAdded = m_centralSync->waker();
    }
    m_history = std::make_unique<HistoryWriter>(std::move(history));
    if (m_centralSync) {
        m_centralSync->start(m_history->centralAcknowledger());
    }
    // Recorded before the connection history is attached, so that the program's start comes ahead
    // of the connection events.
    m_history->connectionEvent(ConnectionEventKind::Start, "Programm gestartet");
    m_connectionHistory = std::make_unique<ConnectionHistory>(sequence.phaseState(), *m_history);
    alarms.add(AlarmStage::Record, m_history.get(), AlarmPipeline::Takes::Every);
    alarms.waitForRecord(kRecordWait);
    m_forwarder = startForwarding(ini.mqtt, m_window, *m_history, m_notices.writer(), timerDivisor);
    OpenAlarms::Options open;
    open.repeatSeconds = m_options.repeatOpenSeconds;
    open.escalationMinutes = m_options.escalationMinutes;
    open.timerDivisor = timerDivisor;
    m_alerts = std::make_unique<AlarmAlerts>(state.AppDir, *controls.lblInfo, clock,
                                             m_options.commandSeconds, open);
    m_alerts->setLog(m_notices.writer());
    // Each acknowledgement is written to the history and, with a broker, published under the same
    // alarm id, so that both records can be matched.
    m_alerts->openAlarms().addAcknowledgedListener(
        [this](const OpenAlarm& alarm, const std::string& who, std::int64_t seconds) {
            m_history->connectionEvent(
                ConnectionEventKind::Acknowledged,
                acknowledgementText(alarm.label, who, seconds) + " (ID " + alarm.event.id + ")");
            if (m_forwarder) {
                m_forwarder->publishEvent(
                    "quittiert",
                    acknowledgementJson(alarm.event.id, who, QDateTime::currentDateTime()), false);
            }
        });
    m_probes = std::make_unique<ProbeAlarms>(dispatcher, *m_alerts, m_forwarder.get(),
                                             m_notices.writer(), m_infoLine);
    if (m_forwarder) {
        // The broker's commands come on the event thread, one by one.
        m_forwarder->setCommandHandler([this](const MqttCommand& command) {
            // Whatever is not Acknowledge raises a probe alarm, so a further kind of command needs
            // its own branch here.
            if (command.kind == MqttCommand::Acknowledge) {
                m_alerts->openAlarms().acknowledge(command.target, "MQTT");
            } else {
                m_probes->raise("MQTT");
            }
        });
    }
    if (window != nullptr) {
        m_desktopAlerts =
            std::make_unique<DesktopAlerts>(*window, sequence.phaseState(), m_options.sound);
        // Set before start() below, so that the outputs are in place once the rules are read.
        m_alerts->setOutputs(m_desktopAlerts->outputs());
        m_desktopAlerts->attachOpenAlarms(m_alerts->openAlarms());
        setSilenceAlert([this](const std::string& title, const std::string& text) {
            m_desktopAlerts->warn(QString::fromStdString(title), QString::fromStdString(text));
        });
    }
    // The rules are read before the pipeline can hand over an alarm and before the self-test is
    // given them.
    m_alerts->start();
    alarms.add(AlarmStage::Act, m_alerts.get());
    if (m_desktopAlerts) {
        alarms.add(AlarmStage::Show, m_desktopAlerts.get());
    }
    if (m_forwarder && ini.mqtt.homeAssistant) {
        m_homeAssistant = std::make_unique<HomeAssistant>(ini.mqtt, ini.central.station,
                                                          *m_forwarder, m_notices.writer());
        m_homeAssistant->start();
        const auto connection = [this](ConnectionPhase phase) {
            m_homeAssistant->connectionChanged(phase == ConnectionPhase::Connected);
        };
        // The signal tells only of later changes, so the phase as it stands is passed on once by
        // hand.
        connection(sequence.phaseState().phase());
        // m_context is declared after the objects these calls use, so it is destroyed before them
        // and ends the connections first.
        QObject::connect(&sequence.phaseState(), &ConnectionPhaseState::changed, &m_context,
                         [connection](ConnectionPhase phase, PhaseReason) { connection(phase); });
        QObject::connect(&m_alerts->openAlarms(), &OpenAlarms::changed, &m_context, [this] {
            m_homeAssistant->openAlarmsChanged(m_alerts->openAlarms().alarms().size());
        });
        // After the record, as the forwarder's "letzte" that holds its attributes.
        alarms.add(AlarmStage::Show, m_homeAssistant.get(), AlarmPipeline::Takes::Every);
    }
    // Desktop alerts and forwarder may be null here; the first round waits for startSelfTest().
    m_selfTest = std::make_unique<ProgramSelfTest>(
        SelfTestParts{m_alerts->rules(), m_desktopAlerts.get(), m_forwarder.get(), ini.mqtt,
                      QString::fromStdString(logPath), QString::fromStdString(m_historyFolder),
                      m_notices.writer(), m_infoLine, timerDivisor});
    m_web = std::make_unique<WebFace>(ini.web, WebParts{sequence, m_alerts->openAlarms(), *m_probes,
                                                        *m_selfTest, alarms, m_historyFolder});
    m_mainWindow = window;
    if (window != nullptr) {
        QObject::connect(&m_desktopAlerts->tray(), &AlarmTray::probeRequested, &m_context,
                         [this] { m_probes->raise(loginName()); });
        const auto open = [this] { openHistoryWindow(); };
        QObject::connect(window, &MainWindow::historyRequested, &m_context, open);
        QObject::connect(window->lbA1, &OutputListView::historyRequested, &m_context, open);
        QObject::connect(&m_desktopAlerts->tray(), &AlarmTray::historyRequested, &m_context, open);
    }
}

// Does nothing without Home Assistant. Runs again after each reading of the name files, with the
// complete tables.
void AlarmServices::namesLoaded(const NameTables& tables) {
    if (m_homeAssistant) {
        m_homeAssistant->vehiclesChanged(homeAssistantVehicles(tables.fms));
    }
}

void AlarmServices::startSelfTest() {
    m_selfTest->start();
}

void AlarmServices::startWeb() {
    if (Result<> started = m_web->start(); !started) {
        // The single error travels as a list of one, by the same way as the settings' problems.
        // The lw:: is needed because the member of the same name would hide the free function.
        lw::reportSettingsProblems({started.error()}, m_window, m_infoLine, m_notices.writer());
    }
}

void AlarmServices::openHistoryWindow() {
    if (!m_window) {
        return;
    }
    if (!m_historyWindow) {
        m_historyWindow = std::make_unique<HistoryWindow>(m_historyFolder, m_centralServer);
        m_historyWindow->setWindowIcon(m_mainWindow->windowIcon());
    } else if (!m_historyWindow->isVisible()) {
        // What came while it was closed.
        m_historyWindow->search();
    }
    // On a window already open show() changes nothing; raise() and activateWindow() then bring it
    // to the front and give it the focus.
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

// The body runs before the members are destroyed, so the writer is still there to take this last
// event.
AlarmServices::~AlarmServices() {
    m_history->connectionEvent(ConnectionEventKind::Stop, "Programm beendet");
}

void AlarmServices::reportSettingsProblems() {
    const std::vector<std::string> problems = std::move(m_settingsProblems);
    // A moved-from vector may hold anything, so it is emptied explicitly; a second call then
    // passes on an empty list.
    m_settingsProblems.clear();
    lw::reportSettingsProblems(problems, m_window, m_infoLine, m_notices.writer());
}

}  // namespace lw
