#pragma once
// The path of a dispatched alarm to everything that takes it, in named stages. Each alarm is
// given its id (unless it brings one, as a probe does) and marked as a repeat or not once,
// before any stage, so that every receiver
// agrees on both; then it is recorded (the history and the forwarding outbox) before anything
// acts on it (commands, sound, notification, window), and shown (the tray's last alarm and its
// mark of an alarm not yet seen) once the actions are under way. The order is the stages',
// whatever order the receivers were added in: a crash in an action never costs the record of
// the alarm that set it off. The lines themselves are in the list and AW.dat before the alarm
// reaches this path.
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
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

    explicit AlarmPipeline(const Clock& clock);

    void setRepeatSeconds(int seconds) { m_repeats.setWindowSeconds(seconds); }
    // Within a stage, receivers get the alarms in the order they were added; each must outlive
    // the pipeline's use.
    void add(AlarmStage stage, AlarmSink* sink, Takes takes = Takes::ShownOnly);

    // The record is written on another thread: the later stages wait for its word that an
    // alarm is kept (recorded()), in order, but at most `wait`, so that a store stuck on its
    // disk never holds back the alarm itself. Without this, the stages run one after another.
    void waitForRecord(std::chrono::milliseconds wait);
    // Event thread: `count` of the alarms handed in so far are recorded.
    void recorded(std::uint64_t count);
    // Alarms that wait for the record.
    std::size_t waiting() const { return m_waiting.size(); }

    void alarm(const AlarmEvent& event) override;

  private:
    struct Receiver {
        AlarmSink* sink;
        Takes takes;
    };
    struct Waiting {
        std::uint64_t serial = 0;
        std::chrono::steady_clock::time_point due;
        AlarmEvent event;
    };

    void run(AlarmStage stage, const AlarmEvent& event);
    void runAfterRecord(const AlarmEvent& event);
    // Releases what is recorded or overdue, and sets the timer for the next.
    void release();

    const Clock& m_clock;
    RepeatFilter m_repeats;
    AlarmIdSource m_ids;
    // Indexed by AlarmStage, in the order the stages run.
    std::array<std::vector<Receiver>, 3> m_stages;
    std::chrono::milliseconds m_wait{0};
    std::uint64_t m_handed = 0;
    std::uint64_t m_recorded = 0;
    std::deque<Waiting> m_waiting;
    QTimer m_overdue;
};

}  // namespace lw
