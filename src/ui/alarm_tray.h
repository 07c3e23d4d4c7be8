#pragma once
// The tray icon of a client that runs minimized for months: its look tells the state of the
// connection and whether an alarm came that nobody has looked at yet, its tool tip the last
// alarm, its menu the few things one does from there. Where the desktop has no tray, the
// menu still exists and nothing else changes.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lw {

enum class LinkState { Connected, Connecting, Disconnected };

class AlarmTray final : public QObject {
    Q_OBJECT
  public:
    explicit AlarmTray(QIcon base);
    ~AlarmTray() override;

    // Nothing where the desktop has no tray.
    QSystemTrayIcon* trayIcon() { return m_tray.get(); }
    QMenu* menu() { return m_menu.get(); }

    void setLinkState(LinkState state);
    void setAlarmUnseen(bool unseen);
    // The alarm's line and name, shown as the tool tip a moment later.
    void setLastAlarm(const QString& text);
    // The menu offers the other one: "Alarmton aus" while it is on.
    void setSoundOn(bool on);

    LinkState linkState() const { return m_state; }
    bool alarmUnseen() const { return m_unseen; }
    QString toolTip() const;
    QIcon icon() const { return m_icon; }

  signals:
    void showWindowRequested();
    void historyRequested();
    void soundSwitched(bool on);
    void quitRequested();

  private:
    void refresh();
    void refreshToolTip();

    QIcon m_base;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    QAction* m_soundAction = nullptr;
    LinkState m_state = LinkState::Disconnected;
    bool m_unseen = false;
    bool m_soundOn = true;
    QString m_lastAlarm;
    QTimer m_toolTipTimer;
    QIcon m_icon;
};

// The tray's look: the program's icon with a dot for the connection (green, yellow, red) and,
// while an alarm is unseen, a red ring around it.
QIcon trayLook(const QIcon& base, LinkState state, bool alarmUnseen);

}  // namespace lw
