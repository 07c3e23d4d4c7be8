#pragma once
// What the rules of alarme.csv set off, through whatever the face offers: the window plays the
// sound, notifies and comes to the front; without a window only the commands run.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "alarms/alarm_event.h"
#include "alerting/alarm_rules.h"
#include "alerting/command_processes.h"
#include "alerting/command_runner.h"
#include "alerting/open_alarms.h"
#include "alerting/probe_report.h"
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
    // Why a link cannot act now ("kein Tonausgabegerät"), "" when it can; for the report of a
    // probe alarm.
    std::function<std::string(ProbeReport::Link link)> problem;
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

    // The probe alarm of `report` (by its id) is followed: what its rules ask for and how each
    // link went are told to the report, which is then complete. It must outlive the probe's
    // way here or be deleted (the follow ends with it).
    void follow(ProbeReport& report);

    const AlarmRules& rules() const { return m_rules; }
    OpenAlarms& openAlarms() { return m_open; }

  private:
    // On the event thread, after the handler that found it: the info line and the log are
    // not touched in the middle of an alarm's lines.
    void report(const QString& message);
    // The report that follows `event`, taken off the list; null when none does.
    QPointer<ProbeReport> followed(const AlarmEvent& event);
    // What the probe's rules ask for and what the face can do of it; its commands tell the
    // report how they ended.
    void tellProbe(ProbeReport& report, AlarmActions& actions) const;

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
    std::vector<QPointer<ProbeReport>> m_followed;
};

}  // namespace lw
