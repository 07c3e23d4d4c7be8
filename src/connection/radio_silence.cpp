/*
 * Watches the dispatcher's count of alarm messages: a change restarts the period, and a standstill
 * of m_minutes raises one warning. Warning and all-clear both go through report to log, info line
 * and alert callback.
 */
#include "connection/radio_silence.h"

#include "core/text.h"

namespace lw {

void RadioSilence::tick() {
    if (m_minutes <= 0) {
        return;
    }
    const std::int64_t now = m_clock.steadySeconds();
    const std::uint64_t count = m_dispatcher.alarmMessagesReceived();
    if (!m_started || count != m_count) {
        // Taken before m_warned is cleared below; otherwise the all-clear would never be given.
        const bool back = m_started && m_warned;
        m_started = true;
        m_count = count;
        m_since = now;
        m_warned = false;
        if (back) {
            report("Alarme werden wieder empfangen", "Alarme werden wieder empfangen",
                   "Alarme wieder da");
        }
        return;
    }
    if (m_warned || now - m_since < std::int64_t{m_minutes} * 60) {
        return;
    }
    // Blocks further warnings until the count changes.
    m_warned = true;
    const std::string text = "Seit " + std::to_string(m_minutes) + " Minuten kein Alarm empfangen";
    report(text, text, "Funkstille");
}

void RadioSilence::report(const std::string& logText, const std::string& infoText,
                          const char* title) {
    const Stamp stamp = m_clock.now();
    m_state.OutputLine = stamp.date + " " + stamp.time + " - " + logText;
    m_held.run([this] { m_output.showAndAlwaysLog(); });
    m_controls.lblInfo->setText(infoText);
    if (m_alert) {
        m_alert(title, infoText);
    }
}

}  // namespace lw
