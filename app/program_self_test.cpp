#include "program_self_test.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "alerting/self_test_checks.h"
#include "core/cp1252_from_utf8.h"
#include "core/journal_stream.h"
#include "ui/sound_device.h"

namespace lw {

namespace {

// A broker that is still being reached at the start is not missing yet.
constexpr qint64 kBrokerGraceMs = 30000;
// The desktop answers a moment after the start (whether it has a notification service, a
// tray): the first round waits for that answer, this long at most, so that a start on a full
// desktop does not say "no tray" and take it back a second later.
constexpr int kDesktopSettleMs = 3000;

}  // namespace

ProgramSelfTest::ProgramSelfTest(SelfTestParts parts) : m_parts(std::move(parts)) {
    const AlarmRules& rules = m_parts.rules;
    DesktopAlerts* desktop = m_parts.desktop;
    m_test.addCheck([&rules, window = desktop != nullptr] { return faceWarnings(rules, window); });
    const QString broker = QStringLiteral("%1:%2")
                               .arg(QString::fromStdString(m_parts.mqtt.server))
                               .arg(m_parts.mqtt.port);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const qint64 grace = kBrokerGraceMs / std::max(1, m_parts.timerDivisor);
    m_test.addCheck([this, broker, since, grace] {
        const bool connected = m_parts.forwarder == nullptr || m_parts.forwarder->connected() ||
                               since->elapsed() < grace;
        return brokerWarnings(m_parts.mqtt.enabled(), connected, broker);
    });
    m_test.addCheck([this] { return writableWarnings(m_parts.logPath, m_parts.storeFolder); });
    m_test.addCheck(
        [this] { return freeSpaceWarnings(freeSpaceOf(m_parts.logPath, m_parts.storeFolder)); });
    if (desktop != nullptr) {
        // Asking for the devices opens the sound system: only when a rule wants sound.
        m_test.addCheck([&rules] {
            return rulesSound(rules) ? soundDeviceWarnings(rules, soundDeviceFound())
                                     : std::vector<std::string>{};
        });
        m_test.addCheck([&rules, desktop] {
            DesktopProbe& probe = desktop->desktopProbe();
            const auto found = probe.notificationService();
            probe.look();
            return notificationWarnings(rules, found);
        });
        m_test.addCheck([desktop] { return trayWarnings(desktop->tray().trayFound()); });
        m_test.addCheck([desktop] { return soundOffWarnings(desktop->sound().enabled()); });
        // The desktop's first answer comes a moment after the start: the round that hears it
        // says at once what is missing, not a minute later.
        desktop->desktopProbe().setAnswered([this] {
            if (m_waiting) {
                begin();
            }
        });
        QObject::connect(&desktop->tray(), &AlarmTray::soundSwitched, desktop,
                         [this](bool) { m_test.run(); });
        desktop->tray().setTimerDivisor(m_parts.timerDivisor);
    }
    m_test.addSink([](const std::string& line) {
        std::fprintf(stderr, "%sleitwerk: %s\n", stderrPrefix(infoPriority(line)).c_str(),
                     line.c_str());
        std::fflush(stderr);
    });
    m_test.addSink([this](const std::string& line) {
        m_parts.infoLine.setText(cp1252FromUtf8(line));
        if (m_parts.log) {
            m_parts.log(line);
        }
    });
    m_test.setChanged([this](const std::vector<std::string>& warnings) {
        if (m_parts.desktop != nullptr) {
            QStringList texts;
            for (const std::string& warning : warnings) {
                texts << QString::fromStdString(warning);
            }
            m_parts.desktop->tray().setWarnings(texts);
        }
        publish(warnings);
        if (m_listener) {
            m_listener();
        }
    });
}

void ProgramSelfTest::start() {
    if (m_parts.desktop == nullptr) {
        begin();
        return;
    }
    m_waiting = true;
    QTimer::singleShot(kDesktopSettleMs / std::max(1, m_parts.timerDivisor), &m_context, [this] {
        if (m_waiting) {
            begin();
        }
    });
}

void ProgramSelfTest::begin() {
    m_waiting = false;
    m_test.start(m_parts.timerDivisor);
    // The broker keeps the newest word retained: also that all is well.
    publish(m_test.warnings());
}

void ProgramSelfTest::publish(const std::vector<std::string>& warnings) {
    if (m_parts.forwarder != nullptr) {
        m_parts.forwarder->publishEvent(
            "selbsttest", selfTestPayload(QDateTime::currentDateTime(), warnings), true);
    }
}

}  // namespace lw
