/*
 * Paints the tray icon's looks and keeps the icon in step with the client's state, whether or not
 * a tray is there. The state setters store what they are told; all but the last alarm's text go
 * through refresh(), which repaints m_icon and hands it on with the tool tip if a tray icon
 * exists. As the state lives here, makeIcon() can bring a panel that appears later up to date at
 * once. Three timers drive the rest: looking for the tray, blinking while alarms are open, and a
 * delayed tool tip.
 */
#include "ui/alarm_tray.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>

#include "ui/desktop_probe.h"

namespace lw {

namespace {

// Edge of the square pixmap in pixels. The marks are placed from it but have a fixed size of 24,
// so a much smaller value makes them overlap.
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

// A speaker on a white tile with a red cross over it.
void paintSoundOff(QPainter& painter) {
    // With kSize 64 the tile spans x 1 to 25 and y 39 to 63, clear of the connection's dot at the
    // lower right.
    const QRectF tile(1, kSize - 25, 24, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(tile, 4, 4);
    QPainterPath speaker;
    speaker.moveTo(tile.left() + 4, tile.top() + 9);
    speaker.lineTo(tile.left() + 9, tile.top() + 9);
    speaker.lineTo(tile.left() + 15, tile.top() + 4);
    speaker.lineTo(tile.left() + 15, tile.bottom() - 4);
    speaker.lineTo(tile.left() + 9, tile.bottom() - 9);
    speaker.lineTo(tile.left() + 4, tile.bottom() - 9);
    speaker.closeSubpath();
    painter.setBrush(Qt::black);
    painter.drawPath(speaker);
    painter.setPen(QPen(QColor(220, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(tile.topLeft() + QPointF(3, 3), tile.bottomRight() - QPointF(3, 3));
    painter.drawLine(tile.topRight() + QPointF(-3, 3), tile.bottomLeft() + QPointF(3, -3));
}

// An orange disc with a white exclamation mark.
void paintWarning(QPainter& painter) {
    const QRectF disc(kSize - 25, 1, 24, 24);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(255, 140, 0));
    painter.drawEllipse(disc);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(disc.center().x(), disc.top() + 5),
                     QPointF(disc.center().x(), disc.top() + 13));
    // The pen's round cap turns this single point into a dot 4 pixels wide.
    painter.drawPoint(QPointF(disc.center().x(), disc.bottom() - 5));
}

}  // namespace

QIcon trayLook(const QIcon& base, LinkState state, bool alarmUnseen, TrayMarks marks) {
    QPixmap pixmap(kSize, kSize);
    // A new pixmap has undefined content, so it is filled even when the ground stays transparent.
    pixmap.fill(marks.blinkLit ? QColor(255, 220, 0) : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (alarmUnseen) {
        // The pen is centred on the outline: 8 wide on a circle from 4 to 60, it just reaches the
        // pixmap's edge without being cut off.
        painter.setPen(QPen(QColor(220, 0, 0), 8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(4, 4, kSize - 8, kSize - 8));
    }
    // Painted after the ring, so the icon's corners lie over it where they meet.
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
    painter.drawEllipse(QRectF(kSize - 26, kSize - 26, 24, 24));
    if (marks.soundOff) {
        paintSoundOff(painter);
    }
    if (marks.warning) {
        paintWarning(painter);
    }
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

AlarmTray::AlarmTray(QIcon base, Availability trayAvailable)
    : m_base(std::move(base)),
      m_trayAvailable(std::move(trayAvailable)),
      m_menu(std::make_unique<QMenu>()) {
    if (!m_trayAvailable) {
        m_probe = makeDesktopProbe();
        m_trayAvailable = [this] { return m_probe->tray(); };
        // The first answer comes a moment after the start: the icon need not wait a minute.
        m_probe->setAnswered([this] { applyTrayAvailability(); });
    }
    m_toolTipTimer.setSingleShot(true);
    m_toolTipTimer.setInterval(kToolTipDelayMs);
    connect(&m_toolTipTimer, &QTimer::timeout, this, &AlarmTray::refreshToolTip);
    connect(&m_lookTimer, &QTimer::timeout, this, &AlarmTray::lookForTray);
    connect(&m_blinkTimer, &QTimer::timeout, this, &AlarmTray::blink);
    connect(m_menu->addAction(QStringLiteral("Fenster zeigen")), &QAction::triggered, this,
            &AlarmTray::showWindowRequested);
    connect(m_menu->addAction(QStringLiteral("Verlauf…")), &QAction::triggered, this,
            &AlarmTray::historyRequested);
    m_acknowledgeAction = m_menu->addAction(QStringLiteral("Alle quittieren"));
    m_acknowledgeAction->setEnabled(false);
    connect(m_acknowledgeAction, &QAction::triggered, this, &AlarmTray::acknowledgeAllRequested);
    connect(m_menu->addAction(QStringLiteral("Probealarm")), &QAction::triggered, this,
            &AlarmTray::probeRequested);
    m_soundAction = m_menu->addAction(QString());
    // Only a click emits soundSwitched. setSoundOn() called from outside stays silent, so a
    // listener that sets the sound in turn starts no loop.
    connect(m_soundAction, &QAction::triggered, this, [this] {
        setSoundOn(!m_soundOn);
        emit soundSwitched(m_soundOn);
    });
    m_menu->addSeparator();
    connect(m_menu->addAction(QStringLiteral("Beenden")), &QAction::triggered, this,
            &AlarmTray::quitRequested);
    // Fills in the sound action's text, left empty above, and paints the first m_icon, which
    // makeIcon() then finds ready.
    setSoundOn(true);
    setTimerDivisor(1);
    applyTrayAvailability();
    refresh();
}

// Defined here because unique_ptr needs the complete types to delete, and the header only declares
// them. The tray icon is declared after the menu, so it goes first, while the menu it points to
// still exists.
AlarmTray::~AlarmTray() = default;

void AlarmTray::setTimerDivisor(int divisor) {
    // At least 1, so that nothing divides by zero. The intervals are held at 1 ms too: a divisor
    // of 100000 would give 60000 / 100000 = 0, and a timer at 0 fires whenever the event loop is
    // idle.
    m_timerDivisor = std::max(1, divisor);
    m_lookTimer.start(std::max(1, kTrayLookIntervalMs / m_timerDivisor));
    // Sets the interval without starting the timer; setOpenAlarms() decides when it runs.
    m_blinkTimer.setInterval(std::max(1, kTrayBlinkIntervalMs / m_timerDivisor));
}

void AlarmTray::lookForTray() {
    if (m_probe) {
        m_probe->look();
    }
    // Applies the answer known so far; the one just asked for arrives through the setAnswered
    // callback.
    applyTrayAvailability();
}

// Acts on changes only, so the timer, the probe's callback and the constructor can call it
// repeatedly without making a second icon.
void AlarmTray::applyTrayAvailability() {
    const bool available = m_trayAvailable();
    if (available && !m_tray) {
        makeIcon();
    } else if (!available && m_tray) {
        // Its menu is ours and stays.
        m_tray->hide();
        m_tray.reset();
    }
}

void AlarmTray::makeIcon() {
    m_tray = std::make_unique<QSystemTrayIcon>();
    // The tray icon does not take ownership: the next one gets the same menu.
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit showWindowRequested();
                }
            });
    m_tray->setIcon(m_icon.isNull() ? trayLook(m_base, m_state, m_unseen) : m_icon);
    m_tray->setToolTip(toolTip());
    m_tray->show();
}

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

// The running timer is not restarted: alarms at 0, 100 and 200 ms give one update at 250 ms with
// the third text, and a steady flood cannot put it off forever. A refresh() in between shows the
// text sooner.
void AlarmTray::setLastAlarm(const QString& text) {
    m_lastAlarm = text;
    // In a flood of alarms the tray learns of the last one shortly after, not of each one.
    if (!m_toolTipTimer.isActive()) {
        m_toolTipTimer.start();
    }
}

// Has no check for an unchanged value: the constructor calls it with the value m_soundOn already
// has, and the action still needs its text.
void AlarmTray::setSoundOn(bool on) {
    m_soundOn = on;
    m_soundAction->setText(on ? QStringLiteral("Alarmton aus") : QStringLiteral("Alarmton an"));
    refresh();
}

void AlarmTray::setWarnings(const QStringList& warnings) {
    if (warnings != m_warnings) {
        m_warnings = warnings;
        refresh();
    }
}

void AlarmTray::setOpenAlarms(int count) {
    count = std::max(0, count);
    if (count == m_openAlarms) {
        return;
    }
    m_openAlarms = count;
    m_acknowledgeAction->setEnabled(count > 0);
    // Going from 3 to 5 open alarms leaves the running timer alone, so the blinking keeps its
    // rhythm.
    if (count > 0 && !m_blinkTimer.isActive()) {
        m_blinkTimer.start();
    } else if (count == 0) {
        m_blinkTimer.stop();
        // Cleared before refresh(), or the icon could stay on the yellow ground after the last
        // alarm is acknowledged.
        m_blinkLit = false;
    }
    refresh();
}

// Changes the icon only; the tool tip does not depend on the blinking.
void AlarmTray::blink() {
    m_blinkLit = m_openAlarms > 0 && !m_blinkLit;
    m_icon = trayLook(m_base, m_state, m_unseen, {!m_soundOn, !m_warnings.isEmpty(), m_blinkLit});
    if (m_tray) {
        m_tray->setIcon(m_icon);
    }
}

// The number of open alarms comes first. Two of them while connected, with the sound off, give "2
// offene Alarme", the program's name, "Verbunden mit FUNKWART" and "Alarmton aus", one to a line.
QString AlarmTray::toolTip() const {
    QString tip;
    if (m_openAlarms == 1) {
        tip = QStringLiteral("1 offener Alarm\n");
    } else if (m_openAlarms > 1) {
        tip = QStringLiteral("%1 offene Alarme\n").arg(m_openAlarms);
    }
    tip += QStringLiteral("Leitwerk Telnet-Client\n") + stateText(m_state);
    if (!m_soundOn) {
        tip += QStringLiteral("\nAlarmton aus");
    }
    if (!m_lastAlarm.isEmpty()) {
        tip += QStringLiteral("\nLetzter Alarm: ") + m_lastAlarm;
    }
    for (const QString& warning : m_warnings) {
        tip += QStringLiteral("\nSelbsttest: ") + warning;
    }
    return tip;
}

// Repaints m_icon even without a tray, for icon() and for the next makeIcon().
void AlarmTray::refresh() {
    m_icon = trayLook(m_base, m_state, m_unseen, {!m_soundOn, !m_warnings.isEmpty(), m_blinkLit});
    if (m_tray) {
        m_tray->setIcon(m_icon);
        m_tray->setToolTip(toolTip());
    }
}

// Spares the repainting, as the last alarm's text changes nothing in the icon.
void AlarmTray::refreshToolTip() {
    if (m_tray) {
        m_tray->setToolTip(toolTip());
    }
}

}  // namespace lw
