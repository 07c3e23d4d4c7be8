/*
 * Creates the parts of the client in the order they depend on each other and takes the start
 * through its stages. The constructor only stores what it is given; StartUp() builds model,
 * handlers and bindings, reads the settings, then adds names and alarm services. The parts share
 * m_state, m_controls and m_held, and reach one another through callbacks that look up the member
 * when called, which lets an early part refer to one made later. The setters therefore have to be
 * called before StartUp().
 */
#include "client_app.h"

#include <algorithm>

#include "connection/server_address.h"

#include "ui/control_bindings.h"
#include "ui/message_box_dialogs.h"

namespace lw {

// The clock is kept by reference and dialogs and store as plain pointers, so the caller's objects
// must outlive the client. A null pointer is replaced during StartUp() by an object the client
// owns.
ClientApp::ClientApp(std::string appDir, const Clock& clock, Dialogs* dialogs, SecretStore* store,
                     Face face)
    : m_appDir(std::move(appDir)),
      m_clock(clock),
      m_face(face),
      m_dialogs(dialogs),
      m_store(store) {
    m_state.TitleText = kTitleText;
}

ClientApp::~ClientApp() = default;

// Uses the timer divisor, list capacity and log path as they stand now; setting them later has no
// effect on what is built here.
void ClientApp::buildEngine() {
    m_controls = std::make_unique<ControlModel>(m_listCapacity);
    for (QTimer* timer : {m_controls->tmrOK, m_controls->tmrRead, m_controls->tmrNeustart}) {
        // Whole-number division, held at 1 ms or more: 1000 by 300 gives 3, 100 by 300 would give
        // 0, and a QTimer set to 0 fires on every pass of the event loop.
        timer->setInterval(std::max(1, timer->interval() / m_timerDivisor));
    }
    if (m_store == nullptr) {
        m_ownStore = std::make_unique<KeychainSecretStore>();
        m_store = m_ownStore.get();
    }
    m_output = std::make_unique<OutputPath>(m_state, *m_controls->lbA1, m_logPath,
                                            appendLinesToFile, &m_clock);
    m_display = std::make_unique<ModelReceiveDisplay>(*m_controls);
    m_dispatcher = std::make_unique<MessageDispatcher>(m_state, *m_output, *m_controls->lbA1,
                                                       *m_display, m_clock);
    // The dispatcher has its sink from here on, but what acts on the alarms joins the pipeline
    // only in startAlarmServices().
    m_dispatcher->setAlarmSink(&m_alarms);
}

// Success does not mean that the client is running: it is also returned when the program was ended
// while the settings were loaded. The caller has to ask ended() too, as names and alarm services
// do not exist then, nor after an error.
Result<> ClientApp::StartUp() {
    InitGlobals(m_state, m_appDir);
    buildEngine();
    if (m_modelReady) {
        m_modelReady(*m_controls);
    }
    if (m_face == Face::Window) {
        m_window = std::make_unique<MainWindow>(*m_controls, m_state.TitleText);
    }
    // After the window, which becomes the parent of the message boxes.
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<MessageBoxDialogs>(m_window.get());
        m_dialogs = m_ownDialogs.get();
    }
    // m_close is made further down, so the callback captures this and looks it up when called;
    // nothing may end the program before then.
    m_sequence = std::make_unique<ConnectionSequence>(m_state, *m_controls, *m_output, *m_dialogs,
                                                      m_clock, m_link, *m_dispatcher, m_held,
                                                      [this] { m_close->endProgram(); });
    m_sequence->setTimerDivisor(m_timerDivisor);
    m_supervision = std::make_unique<Supervision>(m_state, *m_controls, m_link, *m_dispatcher,
                                                  m_held, *m_sequence);
    m_commandLine = std::make_unique<CommandLine>(m_state, *m_controls, m_link);
    m_dispatcher->setAnswerListener(
        [this](bool positive) { m_sequence->serverAnswered(positive); });
    m_receiveLoop = std::make_unique<ReceiveLoop>(
        *m_controls, m_link, *m_dispatcher, m_held, [this](bool closedByServer) {
            m_sequence->connectionLost(closedByServer ? PhaseReason::ServerClosed
                                                      : PhaseReason::ConnectionLost);
        });
    m_settings = std::make_unique<SettingsHandlers>(
        m_state, *m_controls, *m_dialogs, m_clock, *m_store, [this] { m_close->endProgram(); },
        [this] { m_sequence->connectUnattended(); });
    // Has to come before LoadSettings() below, which would otherwise look for the password
    // elsewhere.
    if (m_fixedPassword) {
        m_settings->setFixedPassword(*m_fixedPassword);
    }
    m_fieldSwitches = std::make_unique<FieldSwitches>(m_state, *m_controls);
    m_guard = std::make_unique<HandlerGuard>(m_held, m_face == Face::None ? m_dialogs : nullptr);
    m_bindings =
        controlBindings(*m_guard, {*m_controls, m_window.get(), *m_fieldSwitches, *m_sequence,
                                   *m_supervision, *m_commandLine, *m_receiveLoop, *m_settings,
                                   [this] { m_close->closeAlways(); }});
    bindEvents(m_bindings);
    // Compares the text of the handler's name, not the pointer. The row must be in the table with
    // or without a window, since its run is copied just below.
    const auto tick = std::find_if(m_bindings.begin(), m_bindings.end(), [](const auto& row) {
        return std::string_view(row.handler) == "tmrRead_Timer";
    });
    // The drive gets a copy of the row's run, so received data passes through the same guarded
    // handler as a tick of the timer.
    m_receiveDrive = std::make_unique<ReceiveDrive>(m_link, m_controls->tmrRead,
                                                    [run = tick->run] { run(nullptr); });
    m_close = std::make_unique<ProgramClose>(m_state, *m_controls, *m_output, m_clock, *m_sequence,
                                             *m_receiveDrive);
    if (!m_window) {
        // Without a window, the program's own close is the only one.
        QObject::connect(m_controls.get(), &ControlModel::closeRequested,
                         [this] { m_close->closeAlways(); });
    }

    m_controls->edRX->setText("Empfangsdaten (ungefiltert von FUNKWART)");
    m_controls->lblInfo->setText("Infozeile");
    m_controls->show();
    if (Result<> loaded = m_settings->LoadSettings(); !loaded) {
        return loaded;
    }
    if (ended()) {
        return {};
    }
    // Beside telnet.ini, once it is known to be there; before anything is received.
    LeitwerkIni ini = loadLeitwerkIni(
        m_state.AppDir, m_settingsReadOnly ? IniAccess::ReadOnly : IniAccess::AddMissingKeys);
    // Goes before startAlarmServices(), which copies ini.problems: whatever is added to them here
    // is then reported with the rest.
    m_sequence->setSecondServer(configuredSecondServer(ini.connection.secondServer, ini.problems),
                                ini.connection.backMinutes);
    m_names = std::make_unique<AlarmNames>(m_state.AppDir, ini.display, *m_dispatcher,
                                           *m_controls->lblInfo);
    startAlarmServices(ini);
    // The first tables come later, from the reading's thread, by a queued call: set before. The
    // vehicles of fms.csv are on the web face's board before they first speak, and Home
    // Assistant gets their sensors.
    m_names->setTablesListener([this](const NameTables& tables) {
        for (const auto& [code, name] : tables.fms.exactEntries()) {
            m_alarmServices->web().vehicles().name(code, name);
        }
        m_alarmServices->namesLoaded(tables);
    });
    m_names->start();
    const Stamp now = m_clock.now();
    m_state.OutputLine = "\r\n  Start " + m_state.TitleText + " " + now.date + " " + now.time;
    // An unwritable AW.dat must not keep an unattended client from receiving alarms: the
    // failure is reported like any later one and start-up goes on.
    m_held.run([this] { m_output->AppendToLog(); });
    m_alarmServices->reportSettingsProblems();
    m_alarmServices->startWeb();
    m_alarmServices->startSelfTest();
    // A failure held while the start line was written comes out here, after the remaining steps of
    // the start have run.
    m_guard->reportHeld();
    return {};
}

// The silence timer belongs to the services and is not part of the binding table, so its tick is
// wrapped in the guard by hand.
void ClientApp::startAlarmServices(const LeitwerkIni& ini) {
    m_alarmServices = std::make_unique<AlarmServices>(
        m_state, *m_controls, *m_output, m_clock, m_link, *m_dispatcher, m_held, ini, *m_sequence,
        m_alarms, m_window.get(), m_logPath, m_timerDivisor);
    SilenceWatches& silence = m_alarmServices->silence();
    const EventBinding tick = m_guard->guarded("tmrStille_Timer", &silence.timer(), EventKind::Tick,
                                               [&silence](QEvent*) { silence.tick(); });
    // A timeout carries no event, hence the null pointer; the handler ignores its argument.
    QObject::connect(&silence.timer(), &QTimer::timeout, [run = tick.run] { run(nullptr); });
    m_close->alsoStop(&silence.timer());
    // Last, when the tick is connected and the program's close knows the timer it has to stop.
    silence.start(m_timerDivisor);
}

}  // namespace lw
