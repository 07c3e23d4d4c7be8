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
#include "ui/main_window.h"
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
    // The show stage: the tray names the alarm and marks it unseen while the window is not
    // in front.
    void alarm(const AlarmEvent& event) override;
    // A warning of the client's own (radio silence): tray and notification.
    void warn(const QString& title, const QString& text);

    AlarmTray& tray() { return m_tray; }
    SoundPlayer& sound() { return m_sound; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void showWindow();

    MainWindow& m_window;
    AlarmTray m_tray;
    SoundPlayer m_sound;
    std::unique_ptr<DesktopNotifier> m_notifier;
};

}  // namespace lw
