#include "alerting/alarm_alerts.h"

#include "alerting/alarm_notice.h"
#include "core/cp1252.h"
#include "core/problem_report.h"

namespace lw {

AlarmAlerts::AlarmAlerts(std::string folder, TextControl& infoLine, const Clock& clock,
                         int commandSeconds, OpenAlarms::Options open)
    : m_folder(std::move(folder)),
      m_infoLine(infoLine),
      m_processes(clock, commandSeconds, [this](const QString& m) { report(m); }),
      m_ticker([this] { m_commands.tick(); }),
      m_commands(clock, m_processes, m_ticker, [this](const QString& m) { report(m); }),
      m_open(clock, open) {
    OpenAlarms::Outputs outputs;
    outputs.sound = [this](const QString& file) {
        if (m_outputs.sound) {
            m_outputs.sound(file);
        }
    };
    outputs.log = [this](const std::string& line) {
        if (m_log) {
            m_log(line);
        }
    };
    outputs.command = [this](const AlarmCommand& command) { m_commands.start(command); };
    m_open.setOutputs(std::move(outputs));
}

void AlarmAlerts::report(const QString& message) {
    QMetaObject::invokeMethod(
        &m_reports,
        [this, message] {
            reportProblems({toCp1252(message)}, m_infoLine);
            if (m_log) {
                m_log(message.toStdString());
            }
        },
        Qt::QueuedConnection);
}

void AlarmAlerts::start() {
    AlarmRulesFile file = loadAlarmRules(QString::fromStdString(m_folder));
    reportProblems(file.problems, m_infoLine);
    m_rules = std::move(file.rules);
}

void AlarmAlerts::alarm(const AlarmEvent& event) {
    const AlarmActions actions = actionsFor(m_rules, event);
    if (actions.sound != AlarmSound::None && m_outputs.sound) {
        m_outputs.sound(actions.sound == AlarmSound::File ? actions.soundFile : QString());
    }
    if (actions.notify && m_outputs.notify) {
        const AlarmNotice notice = alarmNotice(event);
        m_outputs.notify(notice.title, notice.body, actions.acknowledge ? event.id : std::string());
    }
    if (actions.raise && m_outputs.raise) {
        m_outputs.raise();
    }
    for (const AlarmCommand& command : actions.commands) {
        m_commands.start(command);
    }
    if (actions.acknowledge) {
        m_open.open(event, actions);
    }
}

}  // namespace lw
