// Linux desktops: org.freedesktop.Notifications on the session bus, asked without waiting. An
// alarm is a critical notification, which stays until the user closes it; that of an open alarm
// offers "Quittieren" and is closed when the alarm is acknowledged anywhere. Without a bus or a
// service, the tray's own message.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QSet>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

constexpr unsigned char kUrgencyCritical = 2;
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAcknowledgeAction = QStringLiteral("quittieren");

// The service reads the body as markup: a pager's "Brand & Person" must not be cut at the
// '&', nor its "<a href=...>" become a link. Quotes need no escape in element content. The
// summary is plain text by the standard (GNOME Shell escapes it itself, so an escaped title
// would show "&amp;"); it is sent as it is.
QString asMarkupText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else {
            out += c;
        }
    }
    return out;
}

// Receives the service's signals; Qt D-Bus delivers them to slots only.
class NotificationSignals final : public QObject {
    Q_OBJECT
  public:
    std::function<void(uint id, const QString& action)> invoked;
    std::function<void(uint id)> closed;

  public slots:
    void ActionInvoked(uint id, const QString& action) {
        if (invoked) {
            invoked(id, action);
        }
    }
    void NotificationClosed(uint id, uint) {
        if (closed) {
            closed(id);
        }
    }
};

class FreedesktopNotifier final : public DesktopNotifier {
  public:
    explicit FreedesktopNotifier(TrayIconNow tray) : m_tray(std::move(tray)) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            return;
        }
        m_signals.invoked = [this](uint id, const QString& action) {
            const auto key = m_keys.constFind(id);
            if (action == kAcknowledgeAction && key != m_keys.cend()) {
                requestAcknowledge(*key);
            }
        };
        m_signals.closed = [this](uint id) { m_keys.remove(id); };
        bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), &m_signals,
                    SLOT(ActionInvoked(uint, QString)));
        bus.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), &m_signals,
                    SLOT(NotificationClosed(uint, uint)));
    }

    void notify(const QString& title, const QString& body, const QString& key) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            fallBack(title, body);
            return;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical)},
            {QStringLiteral("desktop-entry"), QStringLiteral("de.leitwerk.telnetclient")},
            {QStringLiteral("category"), QStringLiteral("im.received")}};
        const QStringList actions =
            key.isEmpty() ? QStringList()
                          : QStringList{kAcknowledgeAction, QStringLiteral("Quittieren")};
        call << QStringLiteral("Leitwerk Telnet-Client") << 0U << QStringLiteral("leitwerk")
             << title << asMarkupText(body) << actions << hints << -1;
        if (!key.isEmpty()) {
            m_underWay.insert(key);
        }
        // Owned by m_pending: a reply after the notifier is gone reaches nobody.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending,
                         [this, watcher, title, body, key] {
                             watcher->deleteLater();
                             const QDBusPendingReply<uint> reply = *watcher;
                             const bool closed = m_closed.remove(key);
                             m_underWay.remove(key);
                             if (closed) {
                                 // Acknowledged while the service had not answered yet.
                                 if (!reply.isError()) {
                                     closeNotification(reply.value());
                                 }
                             } else if (reply.isError()) {
                                 fallBack(title, body);
                             } else if (!key.isEmpty()) {
                                 adopt(reply.value(), key);
                             }
                         });
    }

    void close(const QString& key) override {
        if (m_underWay.contains(key)) {
            m_closed.insert(key);
        }
        for (auto it = m_keys.begin(); it != m_keys.end();) {
            if (it.value() == key) {
                closeNotification(it.key());
                it = m_keys.erase(it);
            } else {
                ++it;
            }
        }
    }

  private:
    void adopt(uint id, const QString& key) { m_keys.insert(id, key); }

    void closeNotification(uint id) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                           QStringLiteral("CloseNotification"));
        call << id;
        QDBusConnection::sessionBus().asyncCall(call);
    }

    void fallBack(const QString& title, const QString& body) {
        QSystemTrayIcon* tray = m_tray ? m_tray() : nullptr;
        if (tray != nullptr) {
            tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }

    TrayIconNow m_tray;
    QObject m_pending;
    NotificationSignals m_signals;
    QHash<uint, QString> m_keys;  // notification id -> open alarm's key
    QSet<QString> m_underWay;     // keys whose Notify has not been answered yet
    QSet<QString> m_closed;       // acknowledged while their Notify was under way
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray) {
    return std::make_unique<FreedesktopNotifier>(std::move(tray));
}

}  // namespace lw

#include "desktop_notifier_unix.moc"
