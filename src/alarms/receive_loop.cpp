#include "alarms/receive_loop.h"

namespace lw {

ReceiveLoop::ReceiveLoop(ClientParts parts)
    : m(std::move(parts)), m_dispatcher(m.state, m.output, *m.window.lbA1, *this, m.clock) {}

void ReceiveLoop::tmrRead_Timer() {
    disableTimer(m.window.tmrRead);
    // Reception goes on even when a line could not be logged: a stopped loop would hold back
    // every later alarm until the next supervision cycle.
    struct Restart {
        QTimer* timer;
        ~Restart() { enableTimer(timer); }
    } restart{m.window.tmrRead};
    m.link.receive();
    m_dispatcher.dispatchPending(m.link.input());
}

void ReceiveLoop::setRawText(std::string_view text) {
    MainWindow::setText(m.window.edRX, text);
}

void ReceiveLoop::setInfoText(std::string_view text) {
    MainWindow::setCaption(m.window.lblInfo, text);
}

void ReceiveLoop::applyWindowAction(WindowAction action) {
    if (action == WindowAction::Minimize) {
        m.window.showMinimized();
    } else if (action == WindowAction::ShowNormal) {
        m.window.showNormal();
    }
}

}  // namespace lw
