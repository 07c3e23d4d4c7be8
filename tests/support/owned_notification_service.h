#pragma once
// A notification service of the test's own: `object` owns org.freedesktop.Notifications on the
// session bus (dbus-run-session), on a connection of its own as a desktop's would be, until
// this goes.
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace lw::test {

class OwnedNotificationService {
  public:
    OwnedNotificationService(const QString& connectionName, QObject& object)
        : m_name(connectionName),
          m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
        m_ok = m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                           &object, QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~OwnedNotificationService() { QDBusConnection::disconnectFromBus(m_name); }
    OwnedNotificationService(const OwnedNotificationService&) = delete;
    OwnedNotificationService& operator=(const OwnedNotificationService&) = delete;

    // Registered and owning the name.
    bool ok() const { return m_ok; }
    QDBusConnection& connection() { return m_connection; }

  private:
    QString m_name;
    QDBusConnection m_connection;
    bool m_ok = false;
};

}  // namespace lw::test
