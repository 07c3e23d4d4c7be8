#pragma once
// The end of the program, the same with a window or without one: the user's close (window,
// tray, SIGTERM) writes the closing line once what has arrived is received; the program's own
// end (first-run No, Yes to end) stops at once.
#include <QTimer>
#include <vector>

#include "connection/connection_sequence.h"
#include "connection/receive_drive.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class ProgramClose {
  public:
    ProgramClose(ProgramState& state, ControlModel& controls, OutputPath& output,
                 const Clock& clock, ConnectionSequence& sequence, ReceiveDrive& receiveDrive);

    // A timer of another part that must not fire once closing has begun.
    void alsoStop(QTimer* timer) { m_others.push_back(timer); }

    // The closing line.
    void Win_1_Close();
    // Closing always ends the program, whatever the log does; see the definition.
    void closeAlways();
    // The program ends from inside, without a closing line.
    void endProgram();
    // True once endProgram ran.
    bool ended() const { return m_ended; }

  private:
    // Every timer but reception's, and reception's too when asked.
    void stopTimers(bool reception);

    ProgramState& m_state;
    ControlModel& m_controls;
    OutputPath& m_output;
    const Clock& m_clock;
    ConnectionSequence& m_sequence;
    ReceiveDrive& m_receiveDrive;
    std::vector<QTimer*> m_others;
    bool m_ended = false;
    bool m_closed = false;
};

}  // namespace lw
