/*
 * Holds the alarms nobody has acknowledged yet and drives their repeated sound and their
 * escalation from one timer. open() appends to the list and acknowledge() takes entries out; both
 * then let updateTimer() start or stop the timer before they emit changed(). tick() looks at
 * escalation first and at the sound second, measuring on the same steady clock that stamped the
 * alarms. The list stays in arrival order, which tick() relies on to find the newest one. Effects
 * leave through the handlers in m_outputs, each tested before its call, so an unset one is
 * skipped.
 */
#include "alerting/open_alarms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "alarms/zvei_lines.h"
#include "core/cp1252.h"

namespace lw {

namespace {

// Often enough that a divided minute is kept to a few percent, rarely enough to cost nothing.
constexpr int kTickMs = 1000;

}  // namespace

QString openAlarmLabel(const AlarmEvent& event) {
    if (!event.name.empty()) {
        return fromCp1252(event.name).simplified();
    }
    // Without a name the code stands in; a POCSAG code "1234567" with sub-address 'a' gives
    // "1234567a", while a blank sub-address adds nothing.
    QString code = fromCp1252(event.code);
    if (event.kind == AlarmKind::Pocsag && event.subAddress != ' ') {
        code += QChar::fromLatin1(event.subAddress);
    }
    return code;
}

QString openAlarmText(const AlarmEvent& event) {
    std::string text = event.text;
    if (event.kind == AlarmKind::Fms && !event.statusText.empty()) {
        // Status text "Einsatz" with text "Halle 3" gives "Einsatz: Halle 3"; with no text the
        // status stands alone, without the colon.
        text = text.empty() ? event.statusText : event.statusText + ": " + text;
    } else if (event.kind == AlarmKind::Zvei && text.empty()) {
        text = zveiTypeText(event.alarmType);
    }
    // simplified() turns line breaks and runs of blanks into single spaces, which keeps the result
    // on one line.
    return fromCp1252(text.empty() ? event.line : text).simplified();
}

std::string acknowledgementText(const QString& label, const std::string& who,
                                std::int64_t seconds) {
    return "Alarm " + label.toStdString() + " quittiert von " + who + " nach " +
           std::to_string(seconds) + " s";
}

std::string acknowledgementJson(const std::string& id, const std::string& who,
                                const QDateTime& at) {
    const QJsonObject message{
        {QStringLiteral("id"), QString::fromStdString(id)},
        {QStringLiteral("von"), QString::fromStdString(who)},
        {QStringLiteral("zeit"), at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODate)}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

OpenAlarms::OpenAlarms(const Clock& clock, Options options) : m_clock(clock), m_options(options) {
    // Clamped before any use, because the interval below and both period methods divide by it.
    m_options.timerDivisor = std::max(1, m_options.timerDivisor);
    // A divisor above 1000 would divide down to 0, and a QTimer with interval 0 fires whenever the
    // event loop is idle; hence at least 1 ms.
    m_timer.setInterval(std::max(1, kTickMs / m_options.timerDivisor));
    connect(&m_timer, &QTimer::timeout, this, &OpenAlarms::tick);
}

std::int64_t OpenAlarms::repeatMs() const {
    // Widened to 64 bits before multiplying, so large settings don't overflow an int. 30 s with
    // divisor 10 gives 3000 ms.
    return std::int64_t{m_options.repeatSeconds} * 1000 / m_options.timerDivisor;
}

std::int64_t OpenAlarms::escalationMs() const {
    return std::int64_t{m_options.escalationMinutes} * 60000 / m_options.timerDivisor;
}

void OpenAlarms::open(const AlarmEvent& event, const AlarmActions& actions) {
    OpenAlarm alarm;
    alarm.event = event;
    alarm.label = openAlarmLabel(event);
    alarm.sound = actions.sound;
    alarm.soundFile = actions.soundFile;
    alarm.escalations = actions.escalations;
    alarm.openedMs = m_clock.steadyMilliseconds();
    if (alarm.sound != AlarmSound::None) {
        // One time is shared by all alarms: a new alarm with a sound puts off the next repetition
        // for the whole list, a silent one leaves the rhythm as it was.
        m_lastSoundMs = alarm.openedMs;
    }
    m_open.push_back(std::move(alarm));
    updateTimer();
    emit changed();
}

std::size_t OpenAlarms::acknowledge(const std::string& target, const std::string& who) {
    const bool all = target == kAcknowledgeAll;
    std::vector<OpenAlarm> done;
    // The predicate is true for alarms that stay, so `split` is the first one to remove. The
    // stable form keeps both groups in arrival order.
    const auto split = std::stable_partition(m_open.begin(), m_open.end(), [&](const OpenAlarm& a) {
        return !(all || a.event.id == target);
    });
    std::move(split, m_open.end(), std::back_inserter(done));
    m_open.erase(split, m_open.end());
    // An id that is not open ends here, with no log line, no listener call and no changed().
    if (done.empty()) {
        return 0;
    }
    const std::int64_t now = m_clock.steadyMilliseconds();
    // The alarms have already left m_open, so a listener that reads alarms() no longer finds them.
    // The rounding gives 1 s for 1499 ms and 2 s for 1500 ms.
    for (const OpenAlarm& alarm : done) {
        // Whole seconds, rounded: "nach 0 s" would read as if nobody had needed to look.
        const std::int64_t seconds = (now - alarm.openedMs + 500) / 1000;
        if (m_outputs.log) {
            m_outputs.log(acknowledgementText(alarm.label, who, seconds));
        }
        for (const Acknowledged& listener : m_acknowledged) {
            listener(alarm, who, seconds);
        }
    }
    updateTimer();
    emit changed();
    return done.size();
}

void OpenAlarms::tick() {
    if (m_open.empty()) {
        return;
    }
    const std::int64_t now = m_clock.steadyMilliseconds();
    // Handlers called from escalate() run inside this loop, so they must not open or acknowledge
    // an alarm directly: that would change m_open while it is iterated.
    for (OpenAlarm& alarm : m_open) {
        if (!alarm.escalated && !alarm.escalations.empty() &&
            now - alarm.openedMs >= escalationMs()) {
            escalate(alarm, now);
        }
    }
    // Comes after the escalation loop, so switching repetition off leaves escalation working.
    if (m_options.repeatSeconds <= 0 || now - m_lastSoundMs < repeatMs()) {
        return;
    }
    // One sound at a time: the newest open alarm's speaks for all of them.
    const auto loud = std::find_if(m_open.rbegin(), m_open.rend(),
                                   [](const OpenAlarm& a) { return a.sound != AlarmSound::None; });
    if (loud != m_open.rend() && m_outputs.sound) {
        // Advanced only when a sound is really handed out; otherwise the next tick tries again.
        m_lastSoundMs = now;
        m_outputs.sound(loud->sound == AlarmSound::File ? loud->soundFile : QString());
    }
}

void OpenAlarms::escalate(OpenAlarm& alarm, std::int64_t now) {
    // Set before the commands go out; tick() skips the alarm from now on.
    alarm.escalated = true;
    // Cut down to whole seconds, unlike the rounding in acknowledge(): 300999 ms is reported as
    // 300 s.
    const std::int64_t seconds = (now - alarm.openedMs) / 1000;
    for (const AlarmActions::Escalation& escalation : alarm.escalations) {
        if (m_outputs.log) {
            m_outputs.log("Alarm " + alarm.label.toStdString() + " seit " +
                          std::to_string(seconds) +
                          " s nicht quittiert, Eskalation (alarme.csv Zeile " +
                          std::to_string(escalation.line) + ")");
        }
        if (m_outputs.command) {
            m_outputs.command(escalation.command.expand(alarm.event, escalation.line, seconds));
        }
    }
}

void OpenAlarms::updateTimer() {
    if (m_open.empty()) {
        // A running timer is left alone, since start() would begin its interval anew and alarms
        // arriving in quick succession would keep pushing the tick back.
        m_timer.stop();
    } else if (!m_timer.isActive()) {
        m_timer.start();
    }
}

}  // namespace lw
