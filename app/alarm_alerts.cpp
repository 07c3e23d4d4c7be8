/*
 * Turns one alarm into the actions its rules ask for. start() loads the rules and has to run
 * before alarms arrive, because alarm() reads whatever rule set is held at that moment. Outputs
 * that were not set are skipped, while commands start regardless of them.
 */
#include "alarm_alerts.h"

#include "alerting/alarm_notice.h"
#include "core/cp1252.h"
#include "problem_report.h"

namespace lw {

void AlarmAlerts::start() {
    AlarmRulesFile file = loadAlarmRules(QString::fromStdString(m_folder));
    reportProblems(file.problems, m_infoLine);
    m_rules = std::move(file.rules);
}

void AlarmAlerts::alarm(const AlarmEvent& event) {
    if (m_outputs.shown) {
        m_outputs.shown(event);
    }
    const AlarmActions actions = actionsFor(m_rules, event);
    if (actions.sound != AlarmSound::None && m_outputs.sound) {
        m_outputs.sound(actions.sound == AlarmSound::File ? actions.soundFile : QString());
    }
    if (actions.notify && m_outputs.notify) {
        const AlarmNotice notice = alarmNotice(event);
        m_outputs.notify(notice.title, notice.body);
    }
    if (actions.raise && m_outputs.raise) {
        m_outputs.raise();
    }
    // Failures are gathered first, so a command that cannot start does not keep later ones from
    // running.
    std::vector<std::string> failures;
    for (const AlarmCommand& command : actions.commands) {
        if (const QString failure = m_commands.start(command); !failure.isEmpty()) {
            failures.push_back(toCp1252(failure));
        }
    }
    reportProblems(failures, m_infoLine);
}

}  // namespace lw
