#include "client_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "ui/dialogs.h"
#include "ui/guarded_application.h"

namespace lw {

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

void ClientApp::buildEngine() {
    m_controls = std::make_unique<ControlModel>(m_listCapacity);
    for (QTimer* timer : {m_controls->tmrOK, m_controls->tmrRead, m_controls->tmrNeustart}) {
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
    m_dispatcher->setAlarmSink(&m_alarms);
}

Result<> ClientApp::StartUp() {
    InitGlobals(m_state, m_appDir);
    buildEngine();
    if (m_modelReady) {
        m_modelReady(*m_controls);
    }
    if (m_face == Face::Window) {
        m_window = std::make_unique<MainWindow>(*m_controls, m_state.TitleText);
    }
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<MessageBoxDialogs>(m_window.get());
        m_dialogs = m_ownDialogs.get();
    }
    m_sequence = std::make_unique<ConnectionSequence>(m_state, *m_controls, *m_output, *m_dialogs,
                                                      m_clock, m_link, *m_dispatcher, m_held,
                                                      [this] { endProgram(); });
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
        m_state, *m_controls, *m_dialogs, m_clock, *m_store, [this] { endProgram(); },
        [this] { m_sequence->connectUnattended(); });
    if (m_fixedPassword) {
        m_settings->setFixedPassword(*m_fixedPassword);
    }
    m_fieldSwitches = std::make_unique<FieldSwitches>(m_state, *m_controls);
    m_bindings = makeBindings();
    bindEvents(m_bindings);
    const auto tick = std::find_if(m_bindings.begin(), m_bindings.end(), [](const auto& row) {
        return std::string_view(row.handler) == "tmrRead_Timer";
    });
    m_receiveDrive = std::make_unique<ReceiveDrive>(m_link, m_controls->tmrRead,
                                                    [run = tick->run] { run(nullptr); });
    if (!m_window) {
        // Without a window, the program's own close is the only one.
        QObject::connect(m_controls.get(), &ControlModel::closeRequested,
                         [this] { closeAlways(); });
    }

    m_controls->edRX->setText("Empfangsdaten (ungefiltert von FUNKWART)");
    m_controls->lblInfo->setText("Infozeile");
    m_controls->show();
    if (Result<> loaded = m_settings->LoadSettings(); !loaded) {
        return loaded;
    }
    if (m_ended) {
        return {};
    }
    // Beside telnet.ini, once it is known to be there; before anything is received.
    const LeitwerkIni ini = loadLeitwerkIni(m_state.AppDir);
    m_names = std::make_unique<AlarmNames>(m_state.AppDir, ini.display, *m_dispatcher,
                                           *m_controls->lblInfo);
    m_names->start();
    startAlarmServices(ini);
    const Stamp now = m_clock.now();
    m_state.OutputLine = "\r\n  Start " + m_state.TitleText + " " + now.date + " " + now.time;
    // An unwritable AW.dat must not keep an unattended client from receiving alarms: the
    // failure is reported like any later one and start-up goes on.
    m_held.run([this] { m_output->AppendToLog(); });
    m_alarmServices->reportSettingsProblems();
    if (const std::exception_ptr failure = m_held.take()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reportFailure(e.what());
        }
    }
    return {};
}

void ClientApp::startAlarmServices(const LeitwerkIni& ini) {
    m_alarmServices = std::make_unique<AlarmServices>(
        m_state, *m_controls, *m_output, m_clock, m_link, *m_dispatcher, m_held, ini, *m_sequence,
        m_alarms, m_window.get(), m_logPath);
    const EventBinding tick = guarded("tmrStille_Timer", &m_silenceTimer, EventKind::Tick,
                                      [this](QEvent*) { m_alarmServices->tick(); });
    QObject::connect(&m_silenceTimer, &QTimer::timeout, [run = tick.run] { run(nullptr); });
    m_silenceTimer.start(std::max(1, 1000 / m_timerDivisor));
}

void ClientApp::Win_1_Close() {
    const Stamp now = m_clock.now();
    m_state.OutputLine = "  Programm manuell beendet.   " + now.date + " " + now.time;
    m_output->ShowOutputLine();
}

void ClientApp::endProgram() {
    m_ended = true;
    if (m_sequence) {
        m_sequence->stop();
    }
    m_controls->close();
    QCoreApplication::quit();
}

void ClientApp::reportFailure(const std::string& what) {
    if (m_face == Face::None && m_dialogs != nullptr) {
        // The face's own line, written beside the event thread: a stalled standard error
        // must not hold up reception.
        m_dialogs->showError(QString::fromStdString(what));
    } else if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
        app->reportFailure(what.c_str());
    } else {
        std::fprintf(stderr, "Fehler: %s\n", what.c_str());
    }
}

// Closing always ends the program, whatever the log does: what has already arrived is still
// received and dispatched (for a second at most), then nothing runs after the closing line, a
// failure to write it goes to standard error only (a box would keep the process alive without
// its window), and a second close request adds nothing.
void ClientApp::closeAlways() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    stopTimers(false);
    m_sequence->stop();
    if (m_window) {
        // The window is gone at once; the program ends when the rest is received.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    m_receiveDrive->receiveRest([this] {
        stopTimers(true);
        try {
            Win_1_Close();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Fehler: Win_1_Close: %s\n", e.what());
        }
        QCoreApplication::quit();
    });
}

void ClientApp::stopTimers(bool reception) {
    for (QTimer* timer :
         {m_controls->tmrNeustart, m_controls->tmrOK, m_sequence->tmrRetry(), &m_silenceTimer}) {
        timer->stop();
    }
    if (reception) {
        m_controls->tmrRead->stop();
    }
}

// Every handler runs inside this guard: its path runs to the end, a log failure held on the
// way is raised after it, and no exception crosses into Qt's frames. The failure is reported
// with the handler's name.
EventBinding ClientApp::guarded(const char* name, QObject* source, EventKind kind,
                                std::function<void(QEvent*)> run) {
    return {name, source, kind, [this, name, run = std::move(run)](QEvent* e) {
                try {
                    run(e);
                    m_held.raise();
                } catch (const std::exception& failure) {
                    reportFailure(std::string(name) + ": " + failure.what());
                } catch (...) {
                    reportFailure(std::string(name) + ": unbekannter Fehler");
                }
            }};
}

namespace {

// The character code of a typed key, 13 for Return; 0 for a key without a character.
int keyAscii(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        return 13;
    }
    return key->text().isEmpty() ? 0 : key->text().at(0).unicode();
}

}  // namespace

std::vector<EventBinding> ClientApp::makeBindings() {
    ControlModel& m = *m_controls;
    FieldSwitches& f = *m_fieldSwitches;
    ConnectionSequence& c = *m_sequence;
    MainWindow* w = m_window.get();
    std::vector<EventBinding> rows = {
        guarded("chkFMS_Click", m.chkFMS, EventKind::CheckChange,
                [&f](QEvent*) { f.chkFMS_Click(); }),
        guarded("chkMinimiert_Click", m.chkMinimiert, EventKind::CheckChange,
                [&f](QEvent*) { f.chkMinimiert_Click(); }),
        guarded("chkPocsag_Click", m.chkPocsag, EventKind::CheckChange,
                [&f](QEvent*) { f.chkPocsag_Click(); }),
        guarded("chkSave_Click", m.chkSave, EventKind::CheckChange,
                [&f](QEvent*) { f.chkSave_Click(); }),
        guarded("chkStart_Click", m.chkStart, EventKind::CheckChange,
                [&f](QEvent*) { f.chkStart_Click(); }),
        guarded("chkZVEI_Click", m.chkZVEI, EventKind::CheckChange,
                [&f](QEvent*) { f.chkZVEI_Click(); }),
    };
    if (w != nullptr) {
        rows.insert(rows.end(),
                    {guarded("cmdConnect_Click", w->cmdConnect, EventKind::Click,
                             [&c](QEvent*) { c.cmdConnect_Click(); }),
                     guarded("cmdDisconnect_Click", w->cmdDisconnect, EventKind::Click,
                             [&c](QEvent*) { c.cmdDisconnect_Click(); }),
                     guarded("cmdTelnetSpeichern_Click", w->cmdTelnetSpeichern, EventKind::Click,
                             [this](QEvent*) {
                                 const Result<> saved = m_settings->cmdTelnetSpeichern_Click();
                                 if (!saved) {
                                     reportFailure("cmdTelnetSpeichern_Click: " + saved.error());
                                 }
                             }),
                     guarded("edEingabe_KeyPress", w->edEingabe, EventKind::KeyPress,
                             [this](QEvent* e) { m_commandLine->edEingabe_KeyPress(keyAscii(e)); }),
                     guarded("edEingabe_MouseDown", w->edEingabe, EventKind::MouseDown,
                             [&f](QEvent*) { f.edEingabe_MouseDown(); }),
                     guarded("edPasswort_MouseDown", w->edPasswort, EventKind::MouseDown,
                             [&f](QEvent*) { f.edPasswort_MouseDown(); }),
                     guarded("edUser_MouseDown", w->edUser, EventKind::MouseDown,
                             [&f](QEvent*) { f.edUser_MouseDown(); })});
    }
    rows.insert(rows.end(), {guarded("tmrNeustart_Timer", m.tmrNeustart, EventKind::Tick,
                                     [&c](QEvent*) { c.tmrNeustart_Timer(); }),
                             guarded("tmrOK_Timer", m.tmrOK, EventKind::Tick,
                                     [this](QEvent*) { m_supervision->tmrOK_Timer(); }),
                             guarded("tmrRead_Timer", m.tmrRead, EventKind::Tick,
                                     [this](QEvent*) { m_receiveLoop->tmrRead_Timer(); }),
                             guarded("tmrRetry_Timer", c.tmrRetry(), EventKind::Tick,
                                     [&c](QEvent*) { c.tmrRetry_Timer(); })});
    if (w != nullptr) {
        rows.push_back(
            {"Win_1_Close", w, EventKind::CloseRequest, [this](QEvent*) { closeAlways(); }});
    }
    return rows;
}

}  // namespace lw
