#include "client_app.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "ui/guarded_application.h"

namespace lw {

ClientApp::ClientApp(std::string appDir, const Clock& clock, Dialogs* dialogs, SecretStore* store)
    : m_appDir(std::move(appDir)), m_clock(clock), m_dialogs(dialogs), m_store(store) {
    m_state.TitleText = kTitleText;
}

void ClientApp::StartUp() {
    InitGlobals(m_state, m_appDir);
    m_window = std::make_unique<MainWindow>(m_state.TitleText);
    for (QTimer* timer : {m_window->tmrOK, m_window->tmrRead, m_window->tmrNeustart}) {
        timer->setInterval(std::max(1, timer->interval() / m_timerDivisor));
    }
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<MessageBoxDialogs>(m_window.get());
        m_dialogs = m_ownDialogs.get();
    }
    if (m_store == nullptr) {
        m_ownStore = std::make_unique<KeychainSecretStore>();
        m_store = m_ownStore.get();
    }
    m_output = std::make_unique<OutputPath>(m_state, *m_window->lbA1);
    m_display = std::make_unique<WindowReceiveDisplay>(*m_window);
    m_dispatcher = std::make_unique<MessageDispatcher>(m_state, *m_output, *m_window->lbA1,
                                                       *m_display, m_clock);
    const ClientParts parts{m_state,       *m_window, *m_output,
                            *m_dialogs,    m_clock,   m_link,
                            *m_dispatcher, m_held,    [this] { endProgram(); }};
    m_sequence = std::make_unique<ConnectionSequence>(parts);
    m_sequence->setTimerDivisor(m_timerDivisor);
    m_supervision = std::make_unique<Supervision>(parts, *m_sequence);
    m_commandLine = std::make_unique<CommandLine>(parts);
    m_receiveLoop = std::make_unique<ReceiveLoop>(parts, [this] { m_sequence->connectionLost(); });
    m_settings = std::make_unique<SettingsHandlers>(parts, *m_sequence, *m_store);
    m_fieldSwitches = std::make_unique<FieldSwitches>(m_state, *m_window);
    m_bindings = makeBindings();
    bindEvents(m_bindings);

    MainWindow::setText(m_window->edRX, "Empfangsdaten (ungefiltert von FUNKWART)");
    MainWindow::setCaption(m_window->lblInfo, "Infozeile");
    m_window->show();
    m_settings->LoadSettings();
    if (m_ended) {
        return;
    }
    const Stamp now = m_clock.now();
    m_state.OutputLine = "\r\n  Start " + m_state.TitleText + " " + now.date + " " + now.time;
    // An unwritable AW.dat must not keep an unattended client from receiving alarms: the
    // failure is reported like any later one and start-up goes on.
    m_held.run([this] { m_output->AppendToLog(); });
    if (const std::exception_ptr failure = m_held.take()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reportFailure(e.what());
        }
    }
}

void ClientApp::Win_1_Close() {
    const Stamp now = m_clock.now();
    m_state.OutputLine = "  Programm manuell beendet.   " + now.date + " " + now.time;
    m_output->ShowOutputLine();
}

void ClientApp::endProgram() {
    m_ended = true;
    m_window->close();
    QCoreApplication::quit();
}

void ClientApp::reportFailure(const char* what) {
    if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
        app->reportFailure(what);
    } else {
        std::fprintf(stderr, "Fehler: %s\n", what);
    }
}

// Closing always ends the program, whatever the log does: nothing runs after the closing line,
// a failure to write it goes to standard error only (a box would keep the process alive
// without its window), and a second close request adds nothing.
void ClientApp::closeAlways() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    for (QTimer* timer :
         {m_window->tmrNeustart, m_window->tmrRead, m_window->tmrOK, m_sequence->tmrRetry()}) {
        timer->stop();
    }
    try {
        Win_1_Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Fehler: %s\n", e.what());
    }
    QCoreApplication::quit();
}

// Every handler runs its path to the end; a log failure held on the way is raised after it,
// so the guarded loop reports it once the connection handling is complete.
EventBinding ClientApp::guarded(const char* name, QObject* source, EventKind kind,
                                std::function<void(QEvent*)> run) {
    return {name, source, kind, [this, run = std::move(run)](QEvent* e) {
                run(e);
                m_held.raise();
            }};
}

std::vector<EventBinding> ClientApp::makeBindings() {
    MainWindow& w = *m_window;
    FieldSwitches& f = *m_fieldSwitches;
    ConnectionSequence& c = *m_sequence;
    const auto keyPress = [this](QEvent* e) {
        m_commandLine->edEingabe_KeyPress(*static_cast<QKeyEvent*>(e));
    };
    return {
        guarded("chkFMS_Click", w.chkFMS, EventKind::CheckChange,
                [&f](QEvent*) { f.chkFMS_Click(); }),
        guarded("chkMinimiert_Click", w.chkMinimiert, EventKind::CheckChange,
                [&f](QEvent*) { f.chkMinimiert_Click(); }),
        guarded("chkPocsag_Click", w.chkPocsag, EventKind::CheckChange,
                [&f](QEvent*) { f.chkPocsag_Click(); }),
        guarded("chkSave_Click", w.chkSave, EventKind::CheckChange,
                [&f](QEvent*) { f.chkSave_Click(); }),
        guarded("chkStart_Click", w.chkStart, EventKind::CheckChange,
                [&f](QEvent*) { f.chkStart_Click(); }),
        guarded("chkZVEI_Click", w.chkZVEI, EventKind::CheckChange,
                [&f](QEvent*) { f.chkZVEI_Click(); }),
        guarded("cmdConnect_Click", w.cmdConnect, EventKind::Click,
                [&c](QEvent*) { c.cmdConnect_Click(); }),
        guarded("cmdDisconnect_Click", w.cmdDisconnect, EventKind::Click,
                [&c](QEvent*) { c.cmdDisconnect_Click(); }),
        guarded("cmdTelnetSpeichern_Click", w.cmdTelnetSpeichern, EventKind::Click,
                [this](QEvent*) { m_settings->cmdTelnetSpeichern_Click(); }),
        guarded("edEingabe_KeyPress", w.edEingabe, EventKind::KeyPress, keyPress),
        guarded("edEingabe_MouseDown", w.edEingabe, EventKind::MouseDown,
                [&f](QEvent*) { f.edEingabe_MouseDown(); }),
        guarded("edPasswort_MouseDown", w.edPasswort, EventKind::MouseDown,
                [&f](QEvent*) { f.edPasswort_MouseDown(); }),
        guarded("edUser_MouseDown", w.edUser, EventKind::MouseDown,
                [&f](QEvent*) { f.edUser_MouseDown(); }),
        guarded("tmrNeustart_Timer", w.tmrNeustart, EventKind::Tick,
                [&c](QEvent*) { c.tmrNeustart_Timer(); }),
        guarded("tmrOK_Timer", w.tmrOK, EventKind::Tick,
                [this](QEvent*) { m_supervision->tmrOK_Timer(); }),
        guarded("tmrRead_Timer", w.tmrRead, EventKind::Tick,
                [this](QEvent*) { m_receiveLoop->tmrRead_Timer(); }),
        guarded("tmrRetry_Timer", c.tmrRetry(), EventKind::Tick,
                [&c](QEvent*) { c.tmrRetry_Timer(); }),
        {"Win_1_Close", &w, EventKind::CloseRequest, [this](QEvent*) { closeAlways(); }},
    };
}

}  // namespace lw
