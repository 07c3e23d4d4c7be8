#pragma once
// The tray icon of a client that runs minimized for months: its look tells the state of the
// connection, whether an alarm came that nobody has looked at yet, open alarms (it blinks),
// a switched-off alarm sound and the self-test's warnings; its tool tip says the same in words
// with the last alarm, its menu offers the few things one does from there. The tray is looked
// for again every minute: a panel that starts later gets the icon, one that goes takes it
// along. Without a tray the menu still exists and nothing else changes.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lw {

class DesktopProbe;

enum class LinkState { Connected, Connecting, Disconnected };

// Every minute; divided by --timer-divisor.
inline constexpr int kTrayLookIntervalMs = 60000;
// Open alarms: the look changes this often.
inline constexpr int kTrayBlinkIntervalMs = 500;

// What the look shows besides the connection and an unseen alarm.
struct TrayMarks {
    bool soundOff = false;  // a crossed-out speaker, bottom left
    bool warning = false;   // an orange exclamation mark, top right
    bool blinkLit = false;  // open alarms: every other look on a yellow ground
};

class AlarmTray final : public QObject {
    Q_OBJECT
  public:
    using Availability = std::function<bool()>;
    // trayAvailable: whether a tray is there now; empty: the desktop's (desktop_probe.h).
    explicit AlarmTray(QIcon base, Availability trayAvailable = {});
    ~AlarmTray() override;

    // Nothing while the desktop has no tray; made and dropped by lookForTray().
    QSystemTrayIcon* trayIcon() { return m_tray.get(); }
    bool trayFound() const { return m_tray != nullptr; }
    QMenu* menu() { return m_menu.get(); }

    // Divides the intervals of looking for the tray and of blinking.
    void setTimerDivisor(int divisor);
    // The timer's tick: makes the icon when a tray has come, drops it when the tray has gone.
    // With the desktop's probe, its answer comes a moment later and is applied then.
    void lookForTray();

    void setLinkState(LinkState state);
    void setAlarmUnseen(bool unseen);
    // The alarm's line and name, shown as the tool tip a moment later.
    void setLastAlarm(const QString& text);
    // The menu offers the other one: "Alarmton aus" while it is on.
    void setSoundOn(bool on);
    // The self-test's warnings (without "Selbsttest: ").
    void setWarnings(const QStringList& warnings);
    // Alarms not yet acknowledged: while more than none, the icon blinks, the tool tip begins
    // with their number and "Alle quittieren" is offered.
    void setOpenAlarms(int count);

    LinkState linkState() const { return m_state; }
    bool alarmUnseen() const { return m_unseen; }
    bool blinking() const { return m_blinkTimer.isActive(); }
    // The blink's tick: the other look.
    void blink();
    QString toolTip() const;
    QIcon icon() const { return m_icon; }

  signals:
    void showWindowRequested();
    void historyRequested();
    void soundSwitched(bool on);
    void acknowledgeAllRequested();
    void probeRequested();
    void quitRequested();

  private:
    void applyTrayAvailability();
    void makeIcon();
    void refresh();
    void refreshToolTip();

    QIcon m_base;
    std::unique_ptr<DesktopProbe> m_probe;  // only when no availability was given
    Availability m_trayAvailable;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction* m_soundAction = nullptr;
    QAction* m_acknowledgeAction = nullptr;
    LinkState m_state = LinkState::Disconnected;
    bool m_unseen = false;
    bool m_soundOn = true;
    bool m_blinkLit = false;
    int m_openAlarms = 0;
    QStringList m_warnings;
    QString m_lastAlarm;
    QTimer m_toolTipTimer;
    QTimer m_lookTimer;
    QTimer m_blinkTimer;
    int m_timerDivisor = 1;
    QIcon m_icon;
};

// The tray's look: the program's icon with a dot for the connection (green, yellow, red),
// while an alarm is unseen a red ring around it, and the marks.
QIcon trayLook(const QIcon& base, LinkState state, bool alarmUnseen, TrayMarks marks = {});

}  // namespace lw
