/*
 * Keeps the connection state, the unseen mark and the last alarm's text, and redraws a tray icon
 * from them. State changes go through refresh at once, while alarm texts wait for a single-shot
 * timer that updates the tool tip alone. The menu works the other way and turns clicks into
 * signals. Without a system tray the same state, icon and menu are kept, only nothing is shown.
 */
#include "ui/alarm_tray.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace lw {

namespace {

constexpr int kSize = 64;
constexpr int kToolTipDelayMs = 250;

QString stateText(LinkState state) {
    switch (state) {
        case LinkState::Connected:
            return QStringLiteral("Verbunden mit FUNKWART");
        case LinkState::Connecting:
            return QStringLiteral("Verbindung wird aufgebaut");
        case LinkState::Disconnected:
            break;
    }
    return QStringLiteral("Keine Verbindung zu FUNKWART");
}

}  // namespace

QIcon trayLook(const QIcon& base, LinkState state, bool alarmUnseen) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (alarmUnseen) {
        // The 8 wide pen is centred on the ellipse, so an inset of 4 makes the ring reach exactly
        // to the edge of the pixmap. Its inner edge is at 8, which leaves 2 pixels before the icon
        // at 10.
        painter.setPen(QPen(QColor(220, 0, 0), 8));
        painter.drawEllipse(QRectF(4, 4, kSize - 8, kSize - 8));
    }
    base.paint(&painter, QRect(10, 10, kSize - 20, kSize - 20));
    QColor dot;
    switch (state) {
        case LinkState::Connected:
            dot = QColor(0, 170, 0);
            break;
        case LinkState::Connecting:
            dot = QColor(240, 190, 0);
            break;
        case LinkState::Disconnected:
            dot = QColor(200, 0, 0);
            break;
    }
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(dot);
    // Drawn last, to lie over ring and icon. The dot ends at 62 and half its white border adds
    // 1.5, which still fits into 64.
    painter.drawEllipse(QRectF(kSize - 26, kSize - 26, 24, 24));
    painter.end();
    return QIcon(pixmap);
}

AlarmTray::AlarmTray(QIcon base) : m_base(std::move(base)), m_menu(std::make_unique<QMenu>()) {
    m_toolTipTimer.setSingleShot(true);
    m_toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&m_toolTipTimer, &QTimer::timeout, this, &AlarmTray::refreshToolTip);
    connect(m_menu->addAction(QStringLiteral("Fenster zeigen")), &QAction::triggered, this,
            &AlarmTray::showWindowRequested);
    connect(m_menu->addAction(QStringLiteral("Verlauf…")), &QAction::triggered, this,
            &AlarmTray::historyRequested);
    m_soundAction = m_menu->addAction(QString());
    connect(m_soundAction, &QAction::triggered, this, [this] {
        setSoundOn(!m_soundOn);
        // Sent only for a click in the menu. setSoundOn itself emits nothing, so a receiver may
        // call it without starting a loop.
        emit soundSwitched(m_soundOn);
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Beenden")), &QAction::triggered, this,
            &AlarmTray::quitRequested);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        // The tray icon does not own the menu. m_tray is declared after m_menu and therefore
        // destroyed before it; keep that order.
        m_tray->setContextMenu(m_menu.get());
        connect(
            m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit showWindowRequested();
                }
            });
    }
    // Gives the sound entry its first label, so it must follow the creation of m_soundAction. The
    // icon is likewise set before the tray is shown.
    setSoundOn(true);
    refresh();
    if (m_tray) {
        m_tray->show();
    }
}

// Defined here because the header only declares QMenu and QSystemTrayIcon, and unique_ptr needs
// the full types to delete them.
AlarmTray::~AlarmTray() = default;

void AlarmTray::setLinkState(LinkState state) {
    if (state != m_state) {
        m_state = state;
        refresh();
    }
}

void AlarmTray::setAlarmUnseen(bool unseen) {
    if (unseen != m_unseen) {
        m_unseen = unseen;
        refresh();
    }
}

void AlarmTray::setLastAlarm(const QString& text) {
    m_lastAlarm = text;
    // In a flood of alarms the tray learns of the last one shortly after, not of each one.
    if (!m_toolTipTimer.isActive()) {
        // A running timer is not restarted, or steady alarms would put the update off without end.
        // Alarms at 0, 100 and 200 ms give one update at about 250 ms, with the third text.
        m_toolTipTimer.start();
    }
}

void AlarmTray::setSoundOn(bool on) {
    m_soundOn = on;
    m_soundAction->setText(on ? QStringLiteral("Alarmton aus") : QStringLiteral("Alarmton an"));
}

QString AlarmTray::toolTip() const {
    QString tip = QStringLiteral("Leitwerk Telnet-Client\n") + stateText(m_state);
    if (!m_lastAlarm.isEmpty()) {
        tip += QStringLiteral("\nLetzter Alarm: ") + m_lastAlarm;
    }
    return tip;
}

void AlarmTray::refresh() {
    m_icon = trayLook(m_base, m_state, m_unseen);
    if (m_tray) {
        m_tray->setIcon(m_icon);
        m_tray->setToolTip(toolTip());
    }
}

void AlarmTray::refreshToolTip() {
    if (m_tray) {
        m_tray->setToolTip(toolTip());
    }
}

}  // namespace lw
