#pragma once
// Alarms that stay open until a person has taken them in: an alarm of a rule with
// quittieren=ja is open from its arrival until someone acknowledges it (the window, the tray, the
// notification, the command interface, MQTT). While any is open, the sound of the newest open
// alarm that has one repeats every [Alarmierung] WiederholenSek; an alarm still open after
// EskalationMin starts its rules' escalation commands, once. Each acknowledgement and each
// escalation is a line of AW.dat, stamped like the client's other notices.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "alerting/alarm_rules.h"
#include "core/clock.h"

namespace lw {

struct OpenAlarm {
    AlarmEvent event;
    QString label;  // the name, else the code: how the lines and the dialog call it
    AlarmSound sound = AlarmSound::None;
    QString soundFile;
    std::vector<AlarmActions::Escalation> escalations;
    std::int64_t openedMs = 0;  // steady clock
    bool escalated = false;
};

// "Alle" acknowledges every open alarm; the word as the command interface and MQTT take it.
inline constexpr const char* kAcknowledgeAll = "alle";

class OpenAlarms final : public QObject {
    Q_OBJECT
  public:
    struct Options {
        int repeatSeconds = 30;     // WiederholenSek; 0: the sound plays once
        int escalationMinutes = 5;  // EskalationMin
        int timerDivisor = 1;       // divides both, for tests and diagnosis
    };
    struct Outputs {
        std::function<void(const QString& file)> sound;  // empty file: the built-in sound
        std::function<void(const std::string& utf8)> log;
        std::function<void(const AlarmCommand& command)> command;
    };
    // After the alarm left the list: notifications close, the broker and the history hear of
    // it. `seconds`: how long it was open.
    using Acknowledged =
        std::function<void(const OpenAlarm& alarm, const std::string& who, std::int64_t seconds)>;

    OpenAlarms(const Clock& clock, Options options);

    void setOutputs(Outputs outputs) { m_outputs = std::move(outputs); }
    void addAcknowledgedListener(Acknowledged listener) {
        m_acknowledged.push_back(std::move(listener));
    }

    // An alarm whose actions ask for acknowledgement (AlarmActions::acknowledge); its sound has
    // just played.
    void open(const AlarmEvent& event, const AlarmActions& actions);

    // `target`: an alarm's id, or "alle". `who` (UTF-8) is named in the line. Returns how many
    // were acknowledged: 0 for an id that is not open.
    std::size_t acknowledge(const std::string& target, const std::string& who);

    // Oldest first.
    const std::vector<OpenAlarm>& alarms() const { return m_open; }
    bool empty() const { return m_open.empty(); }

    // Repetition and escalation, as the timer runs it; tests call it with their clock.
    void tick();

  signals:
    // An alarm opened or was acknowledged.
    void changed();

  private:
    std::int64_t repeatMs() const;
    std::int64_t escalationMs() const;
    void escalate(OpenAlarm& alarm, std::int64_t now);
    void updateTimer();

    const Clock& m_clock;
    Options m_options;
    Outputs m_outputs;
    std::vector<Acknowledged> m_acknowledged;
    std::vector<OpenAlarm> m_open;
    std::int64_t m_lastSoundMs = 0;
    QTimer m_timer;
};

// "Alarm <label> quittiert von <who> nach <n> s", UTF-8, for AW.dat and the history.
std::string acknowledgementText(const QString& label, const std::string& who, std::int64_t seconds);

// The broker's and the web's word of an acknowledgement, compact UTF-8 JSON:
// {"id":"<alarm id>","von":"<who>","zeit":"<ISO 8601 with the UTC offset>"}.
std::string acknowledgementJson(const std::string& id, const std::string& who, const QDateTime& at);

// The name, else the code; a POCSAG address with its sub-address letter.
QString openAlarmLabel(const AlarmEvent& event);
// What the alarm says, on one line: the pager's or the vehicle's text (FMS after its status
// text), a ZVEI alarm's type ("Sirenenalarm Feuer"), else its line.
QString openAlarmText(const AlarmEvent& event);

}  // namespace lw
