#pragma once
// Both silence watches and the second that drives them: a connection that stays silent is
// rebuilt, a radio that stays silent is reported.
#include <QTimer>
#include <string>

#include "alarms/message_dispatcher.h"
#include "connection/connection_sequence.h"
#include "connection/connection_silence.h"
#include "connection/radio_silence.h"
#include "connection/server_link.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class SilenceWatches {
  public:
    // Minutes 0: that watch never fires.
    SilenceWatches(ProgramState& state, ControlModel& controls, OutputPath& output,
                   const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                   HeldFailure& held, ConnectionSequence& sequence, int connectionMinutes,
                   int radioMinutes);

    // Both watches; about once a second, from timer().
    void tick();
    // Runs tick once a second (divided for tests) once started; the caller binds it.
    QTimer& timer() { return m_timer; }
    void start(int timerDivisor);

    ConnectionSilence& connectionSilence() { return m_connection; }
    RadioSilence& radioSilence() { return m_radio; }
    // Where the radio-silence warning goes besides the info line and the log; UTF-8. With a
    // window: the tray and a notification.
    void setSilenceAlert(RadioSilence::Alert alert) { m_alert = std::move(alert); }

  private:
    RadioSilence::Alert m_alert;
    ConnectionSilence m_connection;
    RadioSilence m_radio;
    QTimer m_timer;
};

}  // namespace lw
