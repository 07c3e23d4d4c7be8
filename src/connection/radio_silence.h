#pragma once
// A receiver that hangs or a radio channel that has gone quiet sends nothing, and nothing is
// what a client shows when all is well. After the set time without any alarm message the
// client warns once, and says so again when alarms come back.
#include <cstdint>
#include <functional>
#include <string>

#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/control_model.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class RadioSilence {
  public:
    // Also told to the tray and the desktop (title, text); UTF-8.
    using Alert = std::function<void(const std::string& title, const std::string& text)>;

    // minutes 0: never.
    RadioSilence(ProgramState& state, ControlModel& controls, OutputPath& output,
                 const Clock& clock, MessageDispatcher& dispatcher, HeldFailure& held, int minutes,
                 Alert alert)
        : m_state(state),
          m_controls(controls),
          m_output(output),
          m_clock(clock),
          m_dispatcher(dispatcher),
          m_held(held),
          m_minutes(minutes),
          m_alert(std::move(alert)) {}

    // Called about once a second; looks at the alarm messages received since the last call.
    void tick();
    bool warned() const { return m_warned; }

  private:
    void report(const std::string& logText, const std::string& infoText, const char* title);

    ProgramState& m_state;
    ControlModel& m_controls;
    OutputPath& m_output;
    const Clock& m_clock;
    MessageDispatcher& m_dispatcher;
    HeldFailure& m_held;
    int m_minutes;
    Alert m_alert;
    bool m_started = false;
    bool m_warned = false;
    std::uint64_t m_count = 0;
    std::int64_t m_since = 0;
};

}  // namespace lw
