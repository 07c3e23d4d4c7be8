#pragma once
// Hands every alarm to everything that acts on it, each alarm given its id and marked as a
// repeat or not first, so that alerting and forwarding agree on both.
#include <utility>
#include <vector>

#include "alarms/alarm_event.h"
#include "alarms/alarm_id.h"
#include "alarms/repeat_filter.h"
#include "core/clock.h"

namespace lw {

class AlarmFanout final : public AlarmSink {
  public:
    // Alerting acts on what the list shows; forwarding takes every alarm received.
    enum class Takes { ShownOnly, Every };

    explicit AlarmFanout(const Clock& clock) : m_clock(clock) {}

    void setRepeatSeconds(int seconds) { m_repeats.setWindowSeconds(seconds); }
    // Sinks get the alarms in the order they were added; each must outlive the fanout's use.
    void add(AlarmSink* sink, Takes takes = Takes::ShownOnly) { m_sinks.emplace_back(sink, takes); }

    void alarm(const AlarmEvent& event) override {
        AlarmEvent marked = event;
        if (marked.id.empty()) {
            marked.id = m_ids.next();
        }
        marked.duplicate = m_repeats.isRepeat(event, m_clock.steadyMilliseconds());
        for (const auto& [sink, takes] : m_sinks) {
            if (marked.shown || takes == Takes::Every) {
                sink->alarm(marked);
            }
        }
    }

  private:
    const Clock& m_clock;
    RepeatFilter m_repeats;
    AlarmIdSource m_ids;
    std::vector<std::pair<AlarmSink*, Takes>> m_sinks;
};

}  // namespace lw
