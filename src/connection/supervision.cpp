#include "connection/supervision.h"

#include "connection/awaited_answer.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr std::int16_t kTestTick = 599;
constexpr std::int16_t kAnswerTick = 600;
// Steps 1 to 3 wait for the next tick; from step 4 on the sequence has ended without success
// and only a new one helps.
constexpr std::int16_t kLastWaitingStep = 3;

}  // namespace

void Supervision::tmrOK_Timer() {
    ++m.state.SupervisionTicks;
    if (m.state.SupervisionTicks == kTestTick) {
        disableTimer(m.controls.tmrRead);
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
    LineFramer& input = m.link.input();
    // A server that closed the connection is as gone as one whose connection broke, and a
    // connect that is still under way after a whole cycle will not complete.
    if (status == ReceiveStatus::Error || status == ReceiveStatus::Closed ||
        status == ReceiveStatus::Connecting) {
        // What the server sent before it went is still shown.
        m.held.run([&] { m.dispatcher.dispatchPending(input); });
        m.state.SupervisionTicks = 0;
        m.controls.lblInfo->setText("Verbindung unterbrochen");
        m_sequence.connectionLost(status == ReceiveStatus::Closed ? PhaseReason::ServerClosed
                                                                  : PhaseReason::ConnectionLost);
        return;
    }
    if (auto answer = takeAwaitedAnswer(input, m.dispatcher, m.held, isPositiveOrRefusal)) {
        m.state.ReceivedText = std::move(*answer);
        const std::string code = mid(m.state.ReceivedText, 1, 3);
        if (code == "100") {
            m.controls.lblInfo->setText("Test " + code + "  (OK)");
            m_sequence.testAnswered(true);
        } else {
            m.controls.lblInfo->setText(
                "Antwort " + blankControls(mid(withoutLineEnd(m.state.ReceivedText), 1, 7)) +
                "  (Fehler)");
            m_sequence.testAnswered(false);
        }
    }
    m.state.SupervisionTicks = 0;
    if (m.state.ConnectStep < 0 || m.state.ConnectStep > kLastWaitingStep) {
        m_sequence.connectionLost(PhaseReason::NoAnswer);
    } else if (m.state.ConnectStep != 0) {
        m.controls.lblInfo->setText("Keine Verbindung zu FUNKWART");
        enableTimer(m.controls.tmrNeustart);
    } else {
        m.controls.lblInfo->setText("Verbindung zu FUNKWART OK");
        disableTimer(m.controls.tmrNeustart);
        m_sequence.SendLogin();
    }
}

}  // namespace lw
