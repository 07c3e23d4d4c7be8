#pragma once
// Dispatches the server's lines: answers, information lines and the three alarm kinds, each
// complete line by its own first characters and in the order it arrived.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "alarms/alarm_event.h"
#include "alarms/alarm_id.h"
#include "alarms/fms_lines.h"
#include "alarms/line_framer.h"
#include "alarms/name_lines.h"
#include "core/clock.h"
#include "core/held_failure.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw {

// What the receive loop shows besides output lines.
class ReceiveDisplay {
  public:
    virtual ~ReceiveDisplay() = default;
    virtual void setRawText(std::string_view text) = 0;   // edRX
    virtual void setInfoText(std::string_view text) = 0;  // lblInfo
    virtual void applyWindowAction(WindowAction action) = 0;
};

class MessageDispatcher {
  public:
    MessageDispatcher(ProgramState& state, OutputPath& output, OutputList& list,
                      ReceiveDisplay& display, const Clock& clock)
        : m_state(state), m_output(output), m_list(list), m_display(display), m_clock(clock) {}

    // Names and status texts for the lines of the alarms dispatched from now on; returns
    // the ones used so far.
    NameDisplay setNameDisplay(NameDisplay display) {
        return std::exchange(m_names, std::move(display));
    }

    // Gets every alarm from now on, right after its lines: also those whose switch hides them
    // (marked not shown), as forwarding wants every kind whatever the list shows; nullptr for
    // none.
    void setAlarmSink(AlarmSink* sink) { m_sink = sink; }

    // Alarm messages of every kind received so far, whether their switch shows them or not:
    // the radio is alive as long as this grows.
    std::uint64_t alarmMessagesReceived() const { return m_alarmMessages; }

    // Dispatches every complete line waiting in input; an incomplete tail stays. When an
    // output line cannot be logged, the remaining lines are still shown and the first failure
    // is raised at the end.
    void dispatchPending(LineFramer& input);

    // Dispatches the complete lines that stand before the first line isAnswer accepts; that
    // line stays at the front for the caller, who waits for it. Without one, every complete
    // line is dispatched. Log failures as with dispatchPending.
    void dispatchUntil(LineFramer& input, const std::function<bool(std::string_view)>& isAnswer);

    // A test alarm raised by `who` (UTF-8, from outside; see probeEvent), on the event thread:
    // its line goes into the list and AW.dat whatever the display switches and SaveFlag hold,
    // then the event to the sink. The probe gets its id here, and the pipeline keeps an id it
    // is given, so the returned event (as the sink got it) names the probe everywhere it
    // arrives: history, outbox, broker, commands. A failure of AW.dat is raised once the sink
    // has the probe. A probe does not count as a message received. `announce` gets the probe
    // with its id before anything else does, so that its way can be followed from the start.
    AlarmEvent dispatchProbe(const std::string& who,
                             const std::function<void(const AlarmEvent&)>& announce = {});

    // The information lines behind a "100" just taken from input, wherever it was taken: into
    // the list, the message line kept for the login, the last entry selected.
    void takeInformationBlock(LineFramer& input);

    // Told of every "100" (true) and "101" (false) dispatched; it keeps ServerConfirmed. Without
    // one the dispatcher sets ServerConfirmed itself.
    void setAnswerListener(std::function<void(bool positive)> listener) {
        m_answers = std::move(listener);
    }

  private:
    void dispatchLine(const std::string& line, LineFramer& input);
    void answered(bool positive);
    void ShowZveiAlarm(const std::string& line);
    void ShowFmsStatus(const std::string& line);
    void showPocsagMessage(const std::string& line);
    // ShowOutputLine for one line, control characters turned into blanks; a failure is kept
    // for the end of the batch.
    void show(std::string line);
    void showNameLine(std::optional<std::string> line);
    void announce(AlarmEvent event, bool shown);
    // An alarm whose switch keeps it out of the list and AW.dat: only to the sink.
    void announceUnshown(const std::string& line);

    ProgramState& m_state;
    OutputPath& m_output;
    OutputList& m_list;
    ReceiveDisplay& m_display;
    const Clock& m_clock;
    Stamp m_stamp;
    // The lines shown for the alarm being handled, for its event.
    std::vector<std::string> m_alarmLines;
    HeldFailure m_failure;
    NameDisplay m_names;
    AlarmSink* m_sink = nullptr;
    std::function<void(bool)> m_answers;
    std::uint64_t m_alarmMessages = 0;
    AlarmIdSource m_probeIds;
};

}  // namespace lw
