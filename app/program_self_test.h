#pragma once
// The self-test as the program runs it: the checks this face can make, and where its findings
// go (standard error, the info line, AW.dat, the tray, the broker's <Praefix>/selbsttest).
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "alerting/alarm_rules.h"
#include "alerting/self_test.h"
#include "core/control_kinds.h"
#include "forward/mqtt_forwarder.h"
#include "settings/mqtt_options.h"
#include "ui/desktop_alerts.h"

namespace lw {

struct SelfTestParts {
    const AlarmRules& rules;
    DesktopAlerts* desktop = nullptr;  // null without a window
    MqttForwarder* forwarder = nullptr;
    MqttOptions mqtt;  // a copy: leitwerk.ini as read at the start is gone by the first round
    QString logPath;      // AW.dat
    QString storeFolder;  // of verlauf.db
    std::function<void(const std::string&)> log;
    TextControl& infoLine;
    int timerDivisor = 1;
};

class ProgramSelfTest {
  public:
    explicit ProgramSelfTest(SelfTestParts parts);

    // The first round now (with a window: once the desktop has answered, a few seconds at
    // most), then every minute.
    void start();
    SelfTest& selfTest() { return m_test; }
    // Called after every round that changed the warnings (the web face's status).
    void setWarningsListener(std::function<void()> changed) { m_listener = std::move(changed); }

  private:
    void begin();
    void publish(const std::vector<std::string>& warnings);

    SelfTestParts m_parts;
    SelfTest m_test;
    std::function<void()> m_listener;
    bool m_waiting = false;  // for the desktop's first answer
    QObject m_context;       // ends the wait's timer with this
};

}  // namespace lw
