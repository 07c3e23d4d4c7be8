// Linux desktops: the session bus says whether org.freedesktop.Notifications has an owner and
// whether a panel hosts StatusNotifierItems; both asked asynchronously. Qt 6 decides once per
// process whether its tray goes over D-Bus, at its first look: so Qt is asked only once a host
// is there. Where no watcher runs at all, an X11 tray (XEmbed) is the one chance: Qt is asked
// from the second such answer on, which gives a panel that starts with the session the time to
// bring its watcher first.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QObject>
#include <QSystemTrayIcon>

#include "ui/desktop_probe.h"

namespace lw {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kAnswersBeforeXEmbed = 2;

enum class Host { Unknown, NoWatcher, NotRegistered, Registered };

class BusProbe final : public DesktopProbe {
  public:
    BusProbe() { look(); }

    void look() override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            m_notifications = false;
            m_host = Host::NoWatcher;
            m_noWatcherAnswers = kAnswersBeforeXEmbed;
            return;
        }
        if (!m_notificationsAsked) {
            m_notificationsAsked = true;
            QDBusMessage call =
                QDBusMessage::createMethodCall(kBusService, QStringLiteral("/org/freedesktop/DBus"),
                                               kBusService, QStringLiteral("NameHasOwner"));
            call << QStringLiteral("org.freedesktop.Notifications");
            ask(bus, call, [this](const QDBusMessage& reply) {
                m_notificationsAsked = false;
                m_notifications = reply.type() == QDBusMessage::ReplyMessage &&
                                  !reply.arguments().isEmpty() &&
                                  reply.arguments().front().toBool();
            });
        }
        if (!m_hostAsked) {
            m_hostAsked = true;
            QDBusMessage call = QDBusMessage::createMethodCall(
                kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
            call << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
            ask(bus, call, [this](const QDBusMessage& reply) {
                m_hostAsked = false;
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    m_host = Host::NoWatcher;
                    ++m_noWatcherAnswers;
                    return;
                }
                const bool registered =
                    qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
                m_host = registered ? Host::Registered : Host::NotRegistered;
            });
        }
    }

    std::optional<bool> notificationService() const override { return m_notifications; }

    bool tray() override {
        switch (m_host) {
            case Host::Registered:
                // Qt's own look asks the bus again, synchronously: once is enough.
                if (!m_qtTray.has_value()) {
                    m_qtTray = QSystemTrayIcon::isSystemTrayAvailable();
                }
                return *m_qtTray;
            case Host::NoWatcher:
                // Once Qt's tray went over D-Bus, it stays there for this process.
                if (m_qtTray.has_value()) {
                    return false;
                }
                return m_noWatcherAnswers >= kAnswersBeforeXEmbed &&
                       QGuiApplication::platformName() == QLatin1String("xcb") &&
                       QSystemTrayIcon::isSystemTrayAvailable();
            case Host::NotRegistered:
            case Host::Unknown:
                break;
        }
        return false;
    }

  private:
    template <typename Answer>
    void ask(QDBusConnection& bus, const QDBusMessage& call, Answer answer) {
        // Owned by m_pending: an answer after the probe is gone reaches nobody.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &m_pending);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_pending,
                         [this, watcher, answer] {
                             watcher->deleteLater();
                             answer(watcher->reply());
                             answered();
                         });
    }

    std::optional<bool> m_notifications;
    Host m_host = Host::Unknown;
    std::optional<bool> m_qtTray;
    bool m_notificationsAsked = false;
    bool m_hostAsked = false;
    int m_noWatcherAnswers = 0;
    QObject m_pending;
};

}  // namespace

std::unique_ptr<DesktopProbe> makeDesktopProbe() {
    return std::make_unique<BusProbe>();
}

}  // namespace lw
