/*
 * Carries out what the loaded rules ask for when an alarm comes in: sound, notification, window,
 * commands and the list of open alarms. start() fills the rules; before it has run, an alarm
 * matches none. alarm() first tells a probe's report what to expect, then acts, and completes the
 * report last. Messages from the command side are queued by report() and reach the info line and
 * the log later, from the event loop.
 */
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
    // m_outputs and m_log are looked up at each call, not copied here, so setOutputs and setLog
    // can come after construction.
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
    // m_reports is the context of the queued call: Qt drops calls still waiting when it is
    // destroyed, so the lambda never meets a dead `this`. The message is captured by value because
    // the caller has returned by then.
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

void AlarmAlerts::follow(ProbeReport& report) {
    m_followed.emplace_back(&report);
}

QPointer<ProbeReport> AlarmAlerts::followed(const AlarmEvent& event) {
    QPointer<ProbeReport> found;
    // Also clears out reports deleted in the meantime, whatever the event is. A matching report is
    // removed as it is found, so it is told of one alarm only.
    std::erase_if(m_followed, [&](const QPointer<ProbeReport>& report) {
        if (report.isNull()) {
            return true;
        }
        if (event.kind == AlarmKind::Probe && report->alarmId() == event.id) {
            found = report;
            return true;
        }
        return false;
    });
    return found;
}

void AlarmAlerts::tellProbe(ProbeReport& report, AlarmActions& actions) const {
    const auto outcome = [this](ProbeReport::Link link, bool present) {
        if (!present) {
            return std::string("fehlt (ohne Fenster)");
        }
        const std::string problem = m_outputs.problem ? m_outputs.problem(link) : std::string();
        return problem.empty() ? std::string("ok") : "fehlt (" + problem + ")";
    };
    if (actions.sound != AlarmSound::None) {
        // Sound, notice and window are settled at once, from whether the output is set and what
        // m_outputs.problem says, before anything is played or shown.
        report.expect(ProbeReport::Link::Sound);
        report.settle(ProbeReport::Link::Sound,
                      outcome(ProbeReport::Link::Sound, bool(m_outputs.sound)));
    }
    if (actions.notify) {
        report.expect(ProbeReport::Link::Notice);
        report.settle(ProbeReport::Link::Notice,
                      outcome(ProbeReport::Link::Notice, bool(m_outputs.notify)));
    }
    if (actions.raise) {
        report.expect(ProbeReport::Link::Window);
        report.settle(ProbeReport::Link::Window,
                      outcome(ProbeReport::Link::Window, bool(m_outputs.raise)));
    }
    report.expectCommands(static_cast<int>(actions.commands.size()));
    for (AlarmCommand& command : actions.commands) {
        // A command ends long after this call, and the report may be deleted by then; the QPointer
        // is null in that case and the result is dropped.
        command.ended = [report = QPointer<ProbeReport>(&report)](bool ok) {
            if (report) {
                report->commandEnded(ok);
            }
        };
    }
    if (actions.acknowledge) {
        report.staysOpen();
    }
}

void AlarmAlerts::alarm(const AlarmEvent& event) {
    AlarmActions actions = actionsFor(m_rules, event);
    // Has to come before the commands are started: tellProbe puts the `ended` callbacks into them.
    const QPointer<ProbeReport> probe = followed(event);
    if (probe) {
        tellProbe(*probe, actions);
    }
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
    // Asked again because the report may have been deleted by one of the outputs called above.
    if (probe) {
        probe->complete();
    }
}

}  // namespace lw
