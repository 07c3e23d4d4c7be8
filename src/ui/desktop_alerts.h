#pragma once
// The window face's part of alerting: tray icon, alarm sound and desktop notifications, and
// the window brought to the front. The tray follows the connection's phase the moment it
// changes.
#include <QObject>
#include <memory>

#include "alerting/alarm_alerts.h"
#include "connection/connection_phase.h"
#include "ui/alarm_tray.h"
#include "ui/desktop_notifier.h"
#include "ui/desktop_probe.h"
#include "ui/main_window.h"
#include "ui/open_alarms_dialog.h"
#include "ui/sound_player.h"

namespace lw {

// What the tray shows of a phase: connected only while logged in.
LinkState linkStateOf(ConnectionPhase phase);

class DesktopAlerts final : public QObject, public AlarmSink {
  public:
    // soundOn is leitwerk.ini's Ton.
    DesktopAlerts(MainWindow& window, const ConnectionPhaseState& phase, bool soundOn);
    ~DesktopAlerts() override;

    AlertOutputs outputs();
    // Open alarms: the dialog "Offene Alarme", the notification's "Quittieren", and the
    // notification closed once the alarm is acknowledged anywhere. `open` must outlive this.
    void attachOpenAlarms(OpenAlarms& open);
    // The show stage: the tray names the alarm and marks it unseen while the window is not
    // in front.
    void alarm(const AlarmEvent& event) override;
    // A warning of the client's own (radio silence): tray and notification.
    void warn(const QString& title, const QString& text);

    AlarmTray& tray() { return m_tray; }
    SoundPlayer& sound() { return m_sound; }
    DesktopNotifier& notifier() { return *m_notifier; }
    DesktopProbe& desktopProbe() { return *m_probe; }
    // Null until attachOpenAlarms.
    OpenAlarmsDialog* openAlarmsDialog() { return m_openDialog.get(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showWindow();
    // Why a link cannot act now, "" when it can.
    std::string problemOf(ProbeReport::Link link) const;

    MainWindow& m_window;
    AlarmTray m_tray;
    SoundPlayer m_sound;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<OpenAlarmsDialog> m_openDialog;
    // Whether the desktop has a notification service, asked without waiting.
    std::unique_ptr<DesktopProbe> m_probe;
};

}  // namespace lw
