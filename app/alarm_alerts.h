#pragma once
// What the rules of alarme.csv set off, through whatever the face offers: the window plays the
// sound, notifies and comes to the front; without a window only the commands run.
#include <QString>
#include <functional>
#include <string>

#include "alarms/alarm_event.h"
#include "alerting/alarm_rules.h"
#include "alerting/command_runner.h"
#include "core/clock.h"
#include "core/control_kinds.h"

namespace lw {

struct AlertOutputs {
    std::function<void(const QString& file)> sound;  // empty file: the built-in sound
    std::function<void(const QString& title, const QString& body)> notify;
    std::function<void()> raise;
    // Every alarm, repeats included, for the tray's tool tip.
    std::function<void(const AlarmEvent& event)> shown;
};

class AlarmAlerts final : public AlarmSink {
  public:
    AlarmAlerts(std::string folder, TextControl& infoLine, const Clock& clock)
        : m_folder(std::move(folder)), m_infoLine(infoLine), m_commands(clock) {}

    void setOutputs(AlertOutputs outputs) { m_outputs = std::move(outputs); }
    // Reads alarme.csv; its problems go to standard error and the info line.
    void start();

    void alarm(const AlarmEvent& event) override;

    const AlarmRules& rules() const { return m_rules; }

  private:
    std::string m_folder;
    TextControl& m_infoLine;
    AlertOutputs m_outputs;
    AlarmRules m_rules;
    CommandRunner m_commands;
};

}  // namespace lw
