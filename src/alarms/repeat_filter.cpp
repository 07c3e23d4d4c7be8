#include "alarms/repeat_filter.h"

namespace lw {

std::string repeatKey(const AlarmEvent& event) {
    std::string key;
    switch (event.kind) {
        case AlarmKind::Zvei:
            key = "z:" + event.code + ':' + event.alarmType;
            break;
        case AlarmKind::Fms:
            key = "f:" + event.code + ':' + event.status + ':' + event.direction;
            break;
        case AlarmKind::Pocsag:
            key = "p:" + event.code + ':' + event.subAddress + ':' + event.text;
            break;
        case AlarmKind::Probe:
            key = "t:" + event.id;
            break;
    }
    return key;
}

bool RepeatFilter::isRepeat(const AlarmEvent& event, std::int64_t nowMilliseconds) {
    // Each probe tests the chain anew, however soon after another or after a real alarm.
    if (m_window <= 0 || event.kind == AlarmKind::Probe) {
        return false;
    }
    forgetBefore(nowMilliseconds - m_window);
    std::string key = repeatKey(event);
    const auto [at, fresh] = m_lastSeen.try_emplace(key, nowMilliseconds);
    const bool repeat = !fresh && nowMilliseconds - at->second < m_window;
    at->second = nowMilliseconds;
    m_order.emplace_back(nowMilliseconds, std::move(key));
    return repeat;
}

// Keeps the table as small as the alarms of one window, however long the program runs.
void RepeatFilter::forgetBefore(std::int64_t milliseconds) {
    while (!m_order.empty() && m_order.front().first <= milliseconds) {
        const auto& [time, key] = m_order.front();
        const auto at = m_lastSeen.find(key);
        // Two alarms with one key in the same millisecond leave two equal entries: the first
        // erases the key, the second finds none.
        if (at != m_lastSeen.end() && at->second == time) {
            m_lastSeen.erase(at);
        }
        m_order.pop_front();
    }
}

}  // namespace lw
