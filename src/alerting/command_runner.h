#pragma once
// Starting the command of an alarm rule.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "alerting/alarm_command.h"
#include "core/clock.h"

namespace lw {

// Starts `command` on its own, without a shell and without waiting for it: the program gets
// its arguments exactly as they are, no input, and its output goes nowhere (the face without
// a window writes its lines on standard output). Returns "" when it started, else a German
// message for the user naming the rule's line and the program. Never throws: it runs inside
// the alarm dispatch.
QString startCommand(const AlarmCommand& command) noexcept;

// A flood of alarms must not become a flood of processes: more than this many starts within
// the window are refused. A large incident pages a few dozen times in a minute, not more.
inline constexpr std::size_t kMaxCommandStarts = 20;
inline constexpr std::int64_t kCommandWindowSeconds = 10;

class CommandRunner {
  public:
    using Starter = std::function<QString(const AlarmCommand&)>;

    explicit CommandRunner(const Clock& clock, Starter starter = startCommand)
        : m_clock(clock), m_starter(std::move(starter)) {}

    // startCommand, unless kMaxCommandStarts have been started in the last
    // kCommandWindowSeconds; then a message and nothing started.
    QString start(const AlarmCommand& command);

  private:
    const Clock& m_clock;
    Starter m_starter;
    std::deque<std::int64_t> m_starts;  // steady seconds of the starts within the window
};

}  // namespace lw
