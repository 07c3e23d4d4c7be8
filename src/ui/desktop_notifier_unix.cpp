// Linux desktops: org.freedesktop.Notifications on the session bus, asked without waiting. An
// alarm is a critical notification, which stays until the user closes it. Without a bus or a
// service, the tray's own message.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "ui/desktop_notifier.h"

namespace lw {

namespace {

constexpr unsigned char kUrgencyCritical = 2;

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

class FreedesktopNotifier final : public DesktopNotifier {
  public:
    explicit FreedesktopNotifier(TrayIconNow tray) : m_tray(std::move(tray)) {}

    void notify(const QString& title, const QString& body) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            fallBack(title, body);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical)},
            {QStringLiteral("desktop-entry"), QStringLiteral("de.leitwerk.telnetclient")},
            {QStringLiteral("category"), QStringLiteral("im.received")}};
        call << QStringLiteral("Leitwerk Telnet-Client") << 0U << QStringLiteral("leitwerk")
             << title << asMarkupText(body) << QStringList() << hints << -1;
        // Owned by m_pending: a reply after the notifier is gone reaches nobody.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending,
                         [this, watcher, title, body] {
                             watcher->deleteLater();
                             if (watcher->isError()) {
                                 fallBack(title, body);
                             }
                         });
    }

  private:
    void fallBack(const QString& title, const QString& body) {
        QSystemTrayIcon* tray = m_tray ? m_tray() : nullptr;
        if (tray != nullptr) {
            tray->showMessage(title, body, QSystemTrayIcon::Warning);
        }
    }

    TrayIconNow m_tray;
    QObject m_pending;
};

}  // namespace

std::unique_ptr<DesktopNotifier> makeDesktopNotifier(TrayIconNow tray) {
    return std::make_unique<FreedesktopNotifier>(std::move(tray));
}

}  // namespace lw
