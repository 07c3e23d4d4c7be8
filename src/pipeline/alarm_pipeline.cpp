#include "pipeline/alarm_pipeline.h"

namespace lw {

void AlarmPipeline::add(AlarmStage stage, AlarmSink* sink, Takes takes) {
    m_stages[static_cast<std::size_t>(stage)].push_back({sink, takes});
}

void AlarmPipeline::alarm(const AlarmEvent& event) {
    AlarmEvent marked = event;
    if (marked.id.empty()) {
        marked.id = m_ids.next();
    }
    marked.duplicate = m_repeats.isRepeat(event, m_clock.steadyMilliseconds());
    for (const std::vector<Receiver>& stage : m_stages) {
        for (const Receiver& receiver : stage) {
            if (marked.shown || receiver.takes == Takes::Every) {
                receiver.sink->alarm(marked);
            }
        }
    }
}

}  // namespace lw
