#pragma once
// A line of the client's own about itself (forwarding, alarm commands, leitwerk.ini): in the
// list and in AW.dat, whatever the log switch says, stamped with date and time.
#include <functional>
#include <string>

#include "core/clock.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

class NoticeLog {
  public:
    NoticeLog(ProgramState& state, OutputPath& output, const Clock& clock, HeldFailure& held)
        : m_state(state), m_output(output), m_clock(clock), m_held(held) {}

    // text: UTF-8. A failure to log is held for the running handler to raise.
    void write(const std::string& text);
    // write() as a function for the parts that report through one.
    std::function<void(const std::string&)> writer() {
        return [this](const std::string& text) { write(text); };
    }

  private:
    ProgramState& m_state;
    OutputPath& m_output;
    const Clock& m_clock;
    HeldFailure& m_held;
};

}  // namespace lw
