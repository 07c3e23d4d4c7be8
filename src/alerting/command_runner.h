#pragma once
// Starting the commands of the alarm rules, paced per rule: a flood of alarms must not become a
// flood of processes, and one busy rule must not keep another's command from starting.
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

#include "alerting/alarm_command.h"
#include "core/clock.h"

namespace lw {

// Each rule starts at most this many commands within the window; a start beyond that waits
// until the window allows it. A large incident pages a few dozen times in a minute, not more.
inline constexpr std::size_t kMaxCommandStarts = 20;
inline constexpr std::int64_t kCommandWindowSeconds = 10;
// Waiting starts of all rules together; beyond this the oldest is dropped.
inline constexpr std::size_t kMaxWaitingCommands = 1000;

// What starts a command (command_processes.h for the program's processes).
class CommandLauncher {
  public:
    virtual ~CommandLauncher() = default;
    // Must not throw: it runs inside the alarm dispatch.
    virtual void launch(const AlarmCommand& command) = 0;
    // With every tick of the runner: ends what has run too long.
    virtual void tick() {}
    // Whether commands run that tick() has to watch.
    virtual bool running() const { return false; }
};

// Calls CommandRunner::tick while it is active: the program's is a timer (TimerTicker), tests
// tick by hand.
class Ticker {
  public:
    virtual ~Ticker() = default;
    virtual void setActive(bool active) = 0;
};

// The program's ticker: a timer, a few times a second, so that a waiting command starts soon
// after its rule's window allows it.
class TimerTicker final : public Ticker {
  public:
    explicit TimerTicker(std::function<void()> tick);
    void setActive(bool active) override;

  private:
    QTimer m_timer;
};

class CommandRunner {
  public:
    // German messages for the user: a dropped start.
    using Report = std::function<void(const QString& message)>;

    CommandRunner(const Clock& clock, CommandLauncher& launcher, Ticker& ticker, Report report)
        : m_clock(clock), m_launcher(launcher), m_ticker(ticker), m_report(std::move(report)) {}

    // Starts `command` now if its rule's budget allows and none of the rule's waits, else
    // queues it behind them. Never throws.
    void start(const AlarmCommand& command) noexcept;

    // Starts the waiting commands whose rules allow it, oldest first, and lets the launcher
    // watch what runs.
    void tick() noexcept;

    std::size_t waiting() const { return m_waiting.size(); }

  private:
    struct RuleBudget {
        std::deque<std::int64_t> starts;  // steady seconds of the starts within the window
        std::size_t waiting = 0;
    };

    // Whether the rule may start one more now; forgets starts that left the window.
    static bool allows(RuleBudget& rule, std::int64_t now);
    void launch(RuleBudget& rule, const AlarmCommand& command, std::int64_t now);
    void updateTicker();

    const Clock& m_clock;
    CommandLauncher& m_launcher;
    Ticker& m_ticker;
    Report m_report;
    std::unordered_map<std::size_t, RuleBudget> m_rules;  // by the rule's line
    std::deque<AlarmCommand> m_waiting;                   // oldest first
    bool m_tickerActive = false;
};

}  // namespace lw
