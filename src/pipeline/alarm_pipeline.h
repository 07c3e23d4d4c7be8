#pragma once
// The path of a dispatched alarm to everything that takes it, in named stages. Each alarm is
// given its id and marked as a repeat or not once, before any stage, so that every receiver
// agrees on both; then it is recorded (the forwarding queue on disk) before anything acts on it
// (sound, notification, window, commands), and shown (the tray's last alarm and its mark of an
// alarm not yet seen) once the actions are under way. The order is the stages', whatever order
// the receivers were added in: a crash in an action never costs the record of the alarm that
// set it off. The lines themselves are in the list and AW.dat before the alarm reaches this
// path.
#include <array>
#include <vector>

#include "alarms/alarm_event.h"
#include "alarms/alarm_id.h"
#include "alarms/repeat_filter.h"
#include "core/clock.h"

namespace lw {

enum class AlarmStage { Record, Act, Show };

class AlarmPipeline final : public AlarmSink {
  public:
    // Alerting acts on what the list shows; forwarding takes every alarm received.
    enum class Takes { ShownOnly, Every };

    explicit AlarmPipeline(const Clock& clock) : m_clock(clock) {}

    void setRepeatSeconds(int seconds) { m_repeats.setWindowSeconds(seconds); }
    // Within a stage, receivers get the alarms in the order they were added; each must outlive
    // the pipeline's use.
    void add(AlarmStage stage, AlarmSink* sink, Takes takes = Takes::ShownOnly);

    void alarm(const AlarmEvent& event) override;

  private:
    struct Receiver {
        AlarmSink* sink;
        Takes takes;
    };

    const Clock& m_clock;
    RepeatFilter m_repeats;
    AlarmIdSource m_ids;
    // Indexed by AlarmStage, in the order the stages run.
    std::array<std::vector<Receiver>, 3> m_stages;
};

}  // namespace lw
