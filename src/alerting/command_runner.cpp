#include "alerting/command_runner.h"

namespace lw {

namespace {
// The steady clock counts whole seconds; a quarter of one keeps the delay after the window
// short.
constexpr int kTickMilliseconds = 250;
}  // namespace

TimerTicker::TimerTicker(std::function<void()> tick) {
    m_timer.setInterval(kTickMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
}

void TimerTicker::setActive(bool active) {
    if (active) {
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

bool CommandRunner::allows(RuleBudget& rule, std::int64_t now) {
    while (!rule.starts.empty() && rule.starts.front() <= now - kCommandWindowSeconds) {
        rule.starts.pop_front();
    }
    return rule.starts.size() < kMaxCommandStarts;
}

void CommandRunner::launch(RuleBudget& rule, const AlarmCommand& command, std::int64_t now) {
    rule.starts.push_back(now);
    m_launcher.launch(command);
}

void CommandRunner::start(const AlarmCommand& command) noexcept {
    try {
        const std::int64_t now = m_clock.steadySeconds();
        RuleBudget& rule = m_rules[command.line];
        // Behind the rule's waiting ones: its commands start in the order of the alarms.
        if (rule.waiting == 0 && allows(rule, now)) {
            launch(rule, command, now);
        } else {
            if (m_waiting.size() >= kMaxWaitingCommands) {
                const AlarmCommand dropped = std::move(m_waiting.front());
                m_waiting.pop_front();
                --m_rules[dropped.line].waiting;
                m_report(QStringLiteral("alarme.csv Zeile %1: Befehl »%2« nicht gestartet: "
                                        "schon %3 Befehle warten, zu viele Alarme auf einmal")
                             .arg(dropped.line)
                             .arg(dropped.program)
                             .arg(kMaxWaitingCommands));
                if (dropped.ended) {
                    dropped.ended(false);
                }
            }
            m_waiting.push_back(command);
            ++rule.waiting;
        }
        updateTicker();
    } catch (...) {
        // Out of memory at worst; the alarm itself has been shown and logged already.
    }
}

void CommandRunner::tick() noexcept {
    try {
        const std::int64_t now = m_clock.steadySeconds();
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            RuleBudget& rule = m_rules[it->line];
            if (!allows(rule, now)) {
                ++it;
                continue;
            }
            --rule.waiting;
            const AlarmCommand command = std::move(*it);
            it = m_waiting.erase(it);
            launch(rule, command, now);
        }
        m_launcher.tick();
        updateTicker();
    } catch (...) {
        // As in start(): nothing to do but try again at the next tick.
    }
}

void CommandRunner::updateTicker() {
    const bool active = !m_waiting.empty() || m_launcher.running();
    if (active != m_tickerActive) {
        m_tickerActive = active;
        m_ticker.setActive(active);
    }
}

}  // namespace lw
