#include "connection/supervision.h"

#include "core/text.h"

namespace lw {

namespace {

constexpr std::int16_t kTestTick = 599;
constexpr std::int16_t kAnswerTick = 600;

}  // namespace

void Supervision::tmrOK_Timer() {
    ++m.state.SupervisionTicks;
    if (m.state.SupervisionTicks == kTestTick) {
        disableTimer(m.window.tmrRead);
        m.state.SendText = "202";
        m.link.sendLine(m.state.SendText);
        return;
    }
    // A count past 600 (a failed answer tick) is taken as 600, so the cycle cannot stall.
    if (m.state.SupervisionTicks >= kAnswerTick) {
        testAnswer();
    }
}

void Supervision::testAnswer() {
    const ReceiveStatus status = m.link.receive();
    // A server that closed the connection is as gone as one whose connection broke.
    if (status == ReceiveStatus::Error || status == ReceiveStatus::Closed) {
        m.state.SupervisionTicks = 0;
        MainWindow::setCaption(m.window.lblInfo, "Verbindung unterbrochen");
        m_sequence.cmdDisconnect_Click();
        m_sequence.connectUnattended();
        return;
    }
    // Only the answer to the test is taken; anything else stays for the receive loop.
    LineFramer& input = m.link.input();
    if (input.hasLine() &&
        (startsWith(input.frontLine(), "100") || startsWith(input.frontLine(), "101"))) {
        m.state.ReceivedText = input.takeLine();
        const std::string code = mid(m.state.ReceivedText, 1, 3);
        if (code == "100") {
            MainWindow::setCaption(m.window.lblInfo, "Test " + code + "  (OK)");
            m.state.ServerConfirmed = 1;
        } else {
            MainWindow::setCaption(m.window.lblInfo,
                                   "Antwort " + mid(m.state.ReceivedText, 1, 7) + "  (Fehler)");
            m.state.ServerConfirmed = 0;
        }
    }
    if (m.state.ConnectStep != 0) {
        MainWindow::setCaption(m.window.lblInfo, "Keine Verbindung zu FUNKWART");
        enableTimer(m.window.tmrNeustart);
    } else {
        MainWindow::setCaption(m.window.lblInfo, "Verbindung zu FUNKWART OK");
        disableTimer(m.window.tmrNeustart);
        m_sequence.SendLogin();
    }
    m.state.SupervisionTicks = 0;
}

}  // namespace lw
