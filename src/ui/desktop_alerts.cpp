/*
 * Joins the main window, tray icon, sound and notifications into one alerting face. Alarms reach
 * it two ways: alarm() updates the tray, while the callbacks from outputs() play the sound, send
 * the notification and bring up the window. Connection phases are reduced to the tray's three
 * states. Once open alarms are attached, the notification's button and the tray's menu acknowledge
 * through the same object, whose reports in turn close notifications and set the tray's count.
 */
#include "ui/desktop_alerts.h"

#include <QEvent>
#include <cstdio>

#include "core/cp1252.h"
#include "core/login_name.h"
#include "ui/sound_device.h"

namespace lw {

// Waiting to retry still counts as connecting, so the tray turns red only when disconnected or
// stopped.
LinkState linkStateOf(ConnectionPhase phase) {
    switch (phase) {
        case ConnectionPhase::Connected:
            return LinkState::Connected;
        case ConnectionPhase::Connecting:
        case ConnectionPhase::LoggingIn:
        case ConnectionPhase::WaitingToRetry:
            return LinkState::Connecting;
        case ConnectionPhase::Disconnected:
        case ConnectionPhase::Stopped:
            break;
    }
    return LinkState::Disconnected;
}

DesktopAlerts::DesktopAlerts(MainWindow& window, const ConnectionPhaseState& phase, bool soundOn)
    : m_window(window),
      m_tray(window.windowIcon()),
      m_sound([this](const QString& text) {
          std::fprintf(stderr, "leitwerk: %s\n", text.toUtf8().constData());
          m_window.model().lblInfo->setText(toCp1252(text));
      }),
      m_notifier(makeDesktopNotifier([this] { return m_tray.trayIcon(); })),
      m_probe(makeDesktopProbe()) {
    // Both are set by hand because AlarmTray::setSoundOn() emits no signal.
    m_sound.setEnabled(soundOn);
    m_tray.setSoundOn(soundOn);
    connect(&m_tray, &AlarmTray::showWindowRequested, this, &DesktopAlerts::showWindow);
    connect(&m_tray, &AlarmTray::soundSwitched, this, [this](bool on) { m_sound.setEnabled(on); });
    // The window's own close: the closing line is written as for any close.
    connect(&m_tray, &AlarmTray::quitRequested, &m_window, &QWidget::close);
    m_window.installEventFilter(this);
    connect(&phase, &ConnectionPhaseState::changed, this,
            [this](ConnectionPhase now) { m_tray.setLinkState(linkStateOf(now)); });
    // The signal tells of changes only, so the phase already reached is passed on here.
    m_tray.setLinkState(linkStateOf(phase.phase()));
}

DesktopAlerts::~DesktopAlerts() {
    // Removed before the members go, so that no window event reaches eventFilter() while they are
    // being destroyed. The window must outlive this object.
    m_window.removeEventFilter(this);
}

// The callbacks capture this object and must not be called after it is gone.
AlertOutputs DesktopAlerts::outputs() {
    return {[this](const QString& file) { m_sound.play(file); },
            [this](const QString& title, const QString& body, const std::string& openId) {
                m_notifier->notify(title, body, QString::fromStdString(openId));
            },
            [this] { showWindow(); }, [this](ProbeReport::Link link) { return problemOf(link); }};
}

std::string DesktopAlerts::problemOf(ProbeReport::Link link) const {
    switch (link) {
        case ProbeReport::Link::Sound:
            // Checked first: with the sound switched off, a missing device is not reported.
            if (!m_sound.enabled()) {
                return "Alarmton ausgeschaltet";
            }
            return soundDeviceFound() ? std::string() : "kein Tonausgabegerät";
        case ProbeReport::Link::Notice:
            return m_probe->notificationService() == false ? "kein Benachrichtigungsdienst"
                                                           : std::string();
        case ProbeReport::Link::Window:
        case ProbeReport::Link::Mqtt:
            break;
    }
    return {};
}

void DesktopAlerts::attachOpenAlarms(OpenAlarms& open) {
    const std::string who = loginName();
    m_openDialog = std::make_unique<OpenAlarmsDialog>(open, who, &m_window);
    m_notifier->setAcknowledgeRequest(
        [&open, who](const QString& key) { open.acknowledge(key.toStdString(), who); });
    // The alarm's id is the key its notification was sent with, so this finds the right one
    // whichever way the alarm was acknowledged.
    open.addAcknowledgedListener([this](const OpenAlarm& alarm, const std::string&, std::int64_t) {
        m_notifier->close(QString::fromStdString(alarm.event.id));
    });
    connect(&open, &OpenAlarms::changed, this,
            [this, &open] { m_tray.setOpenAlarms(static_cast<int>(open.alarms().size())); });
    connect(&m_tray, &AlarmTray::acknowledgeAllRequested, this,
            [&open, who] { open.acknowledge(kAcknowledgeAll, who); });
}

void DesktopAlerts::warn(const QString& title, const QString& text) {
    m_tray.setLastAlarm(title + QStringLiteral(": ") + text);
    // An empty key: a warning is no open alarm and offers no "Quittieren".
    m_notifier->notify(title, text, {});
}

bool DesktopAlerts::eventFilter(QObject* watched, QEvent* event) {
    // Whoever looks at the window has seen the alarm.
    if (watched == &m_window && event->type() == QEvent::WindowActivate) {
        m_tray.setAlarmUnseen(false);
    }
    // Only watches; returning true would keep the event from the window.
    return false;
}

void DesktopAlerts::showWindow() {
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
    // Not left to eventFilter(): a window that is already active gets no new activation event.
    m_tray.setAlarmUnseen(false);
}

void DesktopAlerts::alarm(const AlarmEvent& event) {
    // simplified() trims the line and turns runs of white space into single blanks, which keeps it
    // to one line in the tool tip.
    QString text = fromCp1252(event.line).simplified();
    if (!event.name.empty()) {
        text += QStringLiteral(" ") + fromCp1252(event.name);
    }
    m_tray.setLastAlarm(text);
    if (!m_window.isActiveWindow()) {
        m_tray.setAlarmUnseen(true);
    }
}

}  // namespace lw
