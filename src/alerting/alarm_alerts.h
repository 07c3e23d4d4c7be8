#pragma once
// What the rules of alarme.csv set off, through whatever the face offers: the window plays the
// sound, notifies and comes to the front; without a window only the commands run.
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "alarms/alarm_event.h"
#include "alerting/alarm_rules.h"
#include "alerting/command_processes.h"
#include "alerting/command_runner.h"
#include "alerting/open_alarms.h"
#include "core/clock.h"
#include "core/control_kinds.h"
#include "settings/leitwerk_ini.h"

namespace lw {

struct AlertOutputs {
    std::function<void(const QString& file)> sound;  // empty file: the built-in sound
    // `openId`: the alarm's id while it waits for acknowledgement (the notification offers
    // "Quittieren" and stays until then), else empty.
    std::function<void(const QString& title, const QString& body, const std::string& openId)>
        notify;
    std::function<void()> raise;
};

class AlarmAlerts final : public AlarmSink {
  public:
    // commandSeconds: leitwerk.ini's BefehlSek; open: how open alarms repeat and escalate.
    AlarmAlerts(std::string folder, TextControl& infoLine, const Clock& clock,
                int commandSeconds = AlertOptions{}.commandSeconds, OpenAlarms::Options open = {});

    void setOutputs(AlertOutputs outputs) { m_outputs = std::move(outputs); }
    // Where what became of a command is written besides the info line: the list and AW.dat.
    void setLog(std::function<void(const std::string& utf8)> log) { m_log = std::move(log); }
    // Reads alarme.csv; its problems go to standard error and the info line.
    void start();

    void alarm(const AlarmEvent& event) override;

    const AlarmRules& rules() const { return m_rules; }
    OpenAlarms& openAlarms() { return m_open; }

  private:
    // On the event thread, after the handler that found it: the info line and the log are
    // not touched in the middle of an alarm's lines.
    void report(const QString& message);

    std::string m_folder;
    TextControl& m_infoLine;
    AlertOutputs m_outputs;
    AlarmRules m_rules;
    std::function<void(const std::string&)> m_log;
    QObject m_reports;  // what report() queues lives no longer than this
    CommandProcesses m_processes;
    TimerTicker m_ticker;
    CommandRunner m_commands;
    OpenAlarms m_open;
};

}  // namespace lw
