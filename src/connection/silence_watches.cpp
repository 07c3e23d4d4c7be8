/*
 * Hands the shared program objects to a connection watch and a radio watch, then passes each tick
 * to both, connection first.
 */
#include "connection/silence_watches.h"

#include <algorithm>

namespace lw {

SilenceWatches::SilenceWatches(ProgramState& state, ControlModel& controls, OutputPath& output,
                               const Clock& clock, ServerLink& link, MessageDispatcher& dispatcher,
                               HeldFailure& held, ConnectionSequence& sequence,
                               int connectionMinutes, int radioMinutes)
    : m_connection(state, output, clock, link, held, sequence, connectionMinutes),
      m_radio(state, controls, output, clock, dispatcher, held, radioMinutes,
              [this](const std::string& title, const std::string& text) {
                  // Checked at each warning, so an alert set after construction still takes
                  // effect.
                  if (m_alert) {
                      m_alert(title, text);
                  }
              }) {}

void SilenceWatches::tick() {
    m_connection.tick();
    m_radio.tick();
}

void SilenceWatches::start(int timerDivisor) {
    // Divisor 10 gives 100 ms; 2000 gives 0, raised to 1 because a zero interval fires on every
    // event loop pass.
    m_timer.start(std::max(1, 1000 / timerDivisor));
}

}  // namespace lw
