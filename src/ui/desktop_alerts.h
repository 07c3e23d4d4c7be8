#pragma once
// The window face's part of alerting: tray icon, alarm sound and desktop notifications, and
// the window brought to the front. The tray follows the connection once a second.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "alerting/alarm_alerts.h"
#include "ui/alarm_tray.h"
#include "ui/desktop_notifier.h"
#include "ui/main_window.h"
#include "ui/sound_player.h"

namespace lw {

class DesktopAlerts final : public QObject, public AlarmSink {
  public:
    // linkState is asked once a second; soundOn is leitwerk.ini's Ton.
    DesktopAlerts(MainWindow& window, std::function<LinkState()> linkState, bool soundOn);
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
    std::function<LinkState()> m_linkState;
    AlarmTray m_tray;
    SoundPlayer m_sound;
    std::unique_ptr<DesktopNotifier> m_notifier;
    QTimer m_poll;
};

}  // namespace lw
