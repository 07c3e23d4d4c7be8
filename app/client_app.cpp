#include "client_app.h"

#include <exception>

#include "ui/guarded_application.h"

namespace lw {

ClientApp::ClientApp(std::string appDir, const Clock& clock, Dialogs* dialogs)
    : m_appDir(std::move(appDir)), m_clock(clock), m_dialogs(dialogs) {
    m_state.TitleText = kTitleText;
}

void ClientApp::StartUp() {
    InitGlobals(m_state, m_appDir);
    m_window = std::make_unique<MainWindow>(m_state.TitleText);
    if (m_dialogs == nullptr) {
        m_ownDialogs = std::make_unique<MessageBoxDialogs>(m_window.get());
        m_dialogs = m_ownDialogs.get();
    }
    m_output = std::make_unique<OutputPath>(m_state, *m_window->lbA1);
    MainWindow::setText(m_window->edRX, "Empfangsdaten (ungefiltert von FUNKWART)");
    MainWindow::setCaption(m_window->lblInfo, "Infozeile");
    m_window->show();
    const Stamp now = m_clock.now();
    m_state.OutputLine = "\r\n  Start " + m_state.TitleText + " " + now.date + " " + now.time;
    m_output->AppendToLog();
    m_bindings = makeBindings();
    bindEvents(m_bindings);
}

void ClientApp::Win_1_Close() {
    const Stamp now = m_clock.now();
    m_state.OutputLine = "  Programm manuell beendet.   " + now.date + " " + now.time;
    m_output->ShowOutputLine();
}

// A failing log write must not keep the window open: the close goes ahead and the failure is
// still reported.
void ClientApp::closeAlways() {
    try {
        Win_1_Close();
    } catch (const std::exception& e) {
        if (auto* app = qobject_cast<GuardedApplication*>(QCoreApplication::instance())) {
            app->reportFailure(e.what());
        }
    }
}

std::vector<EventBinding> ClientApp::makeBindings() {
    MainWindow& w = *m_window;
    return {
        {"Win_1_Close", &w, EventKind::CloseRequest, [this](QEvent*) { closeAlways(); }},
    };
}

}  // namespace lw
