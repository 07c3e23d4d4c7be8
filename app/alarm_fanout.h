#pragma once
// Hands every alarm to everything that acts on it, each alarm marked as a repeat or not
// first, so that alerting and forwarding agree on what is a repeat.
#include <vector>

#include "alarms/alarm_event.h"
#include "alarms/repeat_filter.h"
#include "core/clock.h"

namespace lw {

class AlarmFanout final : public AlarmSink {
  public:
    explicit AlarmFanout(const Clock& clock) : m_clock(clock) {}

    void setRepeatSeconds(int seconds) { m_repeats.setWindowSeconds(seconds); }
    // Sinks get the alarms in the order they were added; each must outlive the fanout's use.
    void add(AlarmSink* sink) { m_sinks.push_back(sink); }

    void alarm(const AlarmEvent& event) override {
        AlarmEvent marked = event;
        marked.duplicate = m_repeats.isRepeat(event, m_clock.steadySeconds());
        for (AlarmSink* sink : m_sinks) {
            sink->alarm(marked);
        }
    }

  private:
    const Clock& m_clock;
    RepeatFilter m_repeats;
    std::vector<AlarmSink*> m_sinks;
};

}  // namespace lw
