#include "connection/program_close.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "core/journal_stream.h"

namespace lw {

ProgramClose::ProgramClose(ProgramState& state, ControlModel& controls, OutputPath& output,
                           const Clock& clock, ConnectionSequence& sequence,
                           ReceiveDrive& receiveDrive)
    : m_state(state),
      m_controls(controls),
      m_output(output),
      m_clock(clock),
      m_sequence(sequence),
      m_receiveDrive(receiveDrive) {}

void ProgramClose::Win_1_Close() {
    const Stamp now = m_clock.now();
    m_state.OutputLine = "  Programm manuell beendet.   " + now.date + " " + now.time;
    m_output.ShowOutputLine();
}

void ProgramClose::endProgram() {
    m_ended = true;
    m_sequence.stop();
    m_controls.close();
    QCoreApplication::quit();
}

// What has already arrived is still received and dispatched (for a second at most), then
// nothing runs after the closing line, a failure to write it goes to standard error only (a box
// would keep the process alive without its window), and a second close request adds nothing.
void ProgramClose::closeAlways() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    stopTimers(false);
    m_sequence.stop();
    m_receiveDrive.receiveRest([this] {
        stopTimers(true);
        try {
            Win_1_Close();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%sFehler: Win_1_Close: %s\n",
                         stderrPrefix(JournalPriority::Error).c_str(), e.what());
        }
        QCoreApplication::quit();
    });
}

void ProgramClose::stopTimers(bool reception) {
    for (QTimer* timer : {m_controls.tmrNeustart, m_controls.tmrOK, m_sequence.tmrRetry()}) {
        timer->stop();
    }
    for (QTimer* timer : m_others) {
        timer->stop();
    }
    if (reception) {
        m_controls.tmrRead->stop();
    }
}

}  // namespace lw
