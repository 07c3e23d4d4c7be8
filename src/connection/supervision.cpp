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
    ++m_state.SupervisionTicks;
    if (m_state.SupervisionTicks == kTestTick) {
        disableTimer(m_controls.tmrRead);
        m_state.SendText = "202";
        m_link.sendLine(m_state.SendText);
        return;
    }
    // A count past 600 (a failed answer tick) is taken as 600, so the cycle cannot stall.
    if (m_state.SupervisionTicks >= kAnswerTick) {
        testAnswer();
    }
}

void Supervision::testAnswer() {
    const ReceiveStatus status = m_link.receive();
    LineFramer& input = m_link.input();
    // A server that closed the connection is as gone as one whose connection broke, and a
    // connect that is still under way after a whole cycle will not complete.
    if (status == ReceiveStatus::Error || status == ReceiveStatus::Closed ||
        status == ReceiveStatus::Connecting) {
        // What the server sent before it went is still shown.
        m_held.run([&] { m_dispatcher.dispatchPending(input); });
        m_state.SupervisionTicks = 0;
        m_controls.lblInfo->setText("Verbindung unterbrochen");
        m_sequence.connectionLost(status == ReceiveStatus::Closed ? PhaseReason::ServerClosed
                                                                  : PhaseReason::ConnectionLost);
        return;
    }
    if (auto answer = takeAwaitedAnswer(input, m_dispatcher, m_held, isPositiveOrRefusal)) {
        m_state.ReceivedText = std::move(*answer);
        const std::string code = mid(m_state.ReceivedText, 1, 3);
        if (code == "100") {
            m_controls.lblInfo->setText("Test " + code + "  (OK)");
            m_sequence.testAnswered(true);
        } else {
            m_controls.lblInfo->setText(
                "Antwort " + blankControls(mid(withoutLineEnd(m_state.ReceivedText), 1, 7)) +
                "  (Fehler)");
            m_sequence.testAnswered(false);
        }
    }
    m_state.SupervisionTicks = 0;
    if (m_state.ConnectStep < 0 || m_state.ConnectStep > kLastWaitingStep) {
        m_sequence.connectionLost(PhaseReason::NoAnswer);
    } else if (m_state.ConnectStep != 0) {
        m_controls.lblInfo->setText("Keine Verbindung zu FUNKWART");
        enableTimer(m_controls.tmrNeustart);
    } else {
        m_controls.lblInfo->setText("Verbindung zu FUNKWART OK");
        disableTimer(m_controls.tmrNeustart);
        m_sequence.SendLogin();
    }
}

}  // namespace lw
