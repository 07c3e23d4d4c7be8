#pragma once
// The same alarm often arrives several times within seconds: from several transmitters, or
// called again. A repeat is still shown and logged, but must not ring a second time.
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

#include "alarms/alarm_event.h"

namespace lw {

// What makes two alarms the same: ZVEI code and type; FMS identifier, status and direction;
// POCSAG address and sub-address, plus the text, so that a text after a tone-only call is new.
// A probe is its own, by its id: it is never a repeat (isRepeat).
std::string repeatKey(const AlarmEvent& event);

class RepeatFilter {
  public:
    // Counted in milliseconds: whole seconds would stretch or shrink the window by up to one.
    // windowMilliseconds 0 or less: nothing is a repeat.
    explicit RepeatFilter(std::int64_t windowMilliseconds = 10000) : m_window(windowMilliseconds) {}
    void setWindowSeconds(int seconds) { m_window = std::int64_t{seconds} * 1000; }

    // True when the same key was seen less than the window ago, on a clock that never jumps.
    // Each alarm renews its key's time, so a call repeated every few seconds stays a repeat.
    // A probe is never one and is not kept.
    bool isRepeat(const AlarmEvent& event, std::int64_t nowMilliseconds);

    std::size_t keysKept() const { return m_lastSeen.size(); }

  private:
    void forgetBefore(std::int64_t milliseconds);

    std::int64_t m_window;
    std::unordered_map<std::string, std::int64_t> m_lastSeen;
    // Keys in the order they were last seen, for forgetting; a key seen again stands twice,
    // the older entry is skipped when its time no longer matches.
    std::deque<std::pair<std::int64_t, std::string>> m_order;
};

}  // namespace lw
