/*
 * Marks each alarm, runs the record stage at once, and runs the later stages either directly or
 * from a queue. A queued alarm carries the running number of alarms handed in; recorded() raises
 * the count it is compared with, and the timer covers a word that does not come. Both lead to
 * release(), which works from the front only, so alarms keep their order.
 */
#include "pipeline/alarm_pipeline.h"

#include <algorithm>

namespace lw {

AlarmPipeline::AlarmPipeline(const Clock& clock) : m_clock(clock) {
    m_overdue.setSingleShot(true);
    QObject::connect(&m_overdue, &QTimer::timeout, [this] { release(); });
}

void AlarmPipeline::add(AlarmStage stage, AlarmSink* sink, Takes takes) {
    m_stages[static_cast<std::size_t>(stage)].push_back({sink, takes});
}

void AlarmPipeline::waitForRecord(std::chrono::milliseconds wait) {
    m_wait = wait;
}

void AlarmPipeline::run(AlarmStage stage, const AlarmEvent& event) {
    for (const Receiver& receiver : m_stages[static_cast<std::size_t>(stage)]) {
        if (event.shown || receiver.takes == Takes::Every) {
            receiver.sink->alarm(event);
        }
    }
}

void AlarmPipeline::runAfterRecord(const AlarmEvent& event) {
    run(AlarmStage::Act, event);
    run(AlarmStage::Show, event);
}

void AlarmPipeline::alarm(const AlarmEvent& event) {
    AlarmEvent marked = event;
    if (marked.id.empty()) {
        marked.id = m_ids.next();
    }
    marked.duplicate = m_repeats.isRepeat(event, m_clock.steadyMilliseconds());
    run(AlarmStage::Record, marked);
    ++m_handed;
    if (m_wait.count() <= 0) {
        runAfterRecord(marked);
        return;
    }
    m_waiting.push_back({m_handed, std::chrono::steady_clock::now() + m_wait, std::move(marked)});
    // A running timer already belongs to an earlier alarm; restarting it would put that one off.
    if (!m_overdue.isActive()) {
        m_overdue.start(m_wait);
    }
}

void AlarmPipeline::recorded(std::uint64_t count) {
    // The count never goes back, even if a smaller one arrives late.
    m_recorded = std::max(m_recorded, count);
    release();
}

void AlarmPipeline::release() {
    while (!m_waiting.empty()) {
        const Waiting& front = m_waiting.front();
        // With 3 recorded, number 3 goes on and number 4 stays until its time is up.
        if (front.serial > m_recorded && front.due > std::chrono::steady_clock::now()) {
            break;
        }
        // Taken out before the receivers run, so a nested release() cannot hand it on again.
        const AlarmEvent event = std::move(m_waiting.front().event);
        m_waiting.pop_front();
        runAfterRecord(event);
    }
    if (m_waiting.empty()) {
        m_overdue.stop();
    } else {
        // Rounded up, so that the timer does not fire just before the alarm is due; at least 1 ms,
        // as the time may have passed since the loop.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            m_waiting.front().due - std::chrono::steady_clock::now());
        m_overdue.start(std::max(left, std::chrono::milliseconds(1)));
    }
}

}  // namespace lw
