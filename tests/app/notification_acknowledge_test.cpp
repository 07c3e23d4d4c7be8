// The notification's "Quittieren" as the program wires it, on a private session bus where the
// test owns the notification service: the open alarm's notification offers the action, a click
// on it ends the alarm with its line in AW.dat, and the notification is closed.
#include <gtest/gtest.h>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <QtTest/QTest>
#include <fstream>

#include "../support/client_fixture.h"
#include "../support/owned_notification_service.h"
#include "core/login_name.h"

namespace lw {
namespace {

class Service final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    std::vector<QStringList> actions;
    std::vector<uint> closed;

  public slots:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&,
                const QStringList& offered, const QVariantMap&, int) {
        actions.push_back(offered);
        return static_cast<uint>(actions.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }
};

class NotificationAcknowledgeTest : public test::ClientFixture {
  protected:
    NotificationAcknowledgeTest() { face = Face::Window; }
};

TEST_F(NotificationAcknowledgeTest, TheActionEndsTheOpenAlarmAndClosesItsNotification) {
    Service service;
    test::OwnedNotificationService owner(QStringLiteral("desktop"), service);
    ASSERT_TRUE(owner.ok()) << "run under dbus-run-session";
    std::ofstream(dir.file("alarme.csv")) << "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
                                             "zvei;12345;;;ja;;;ja\n";
    start();
    connectAndLogin();
    state().ZveiFilter = 1;
    state().SaveFlag = 1;
    w().tmrRead->start();
    server.send("300:2010-12-13 1 12345 1\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!service.actions.empty(), 5000);
    EXPECT_EQ(service.actions.front(),
              (QStringList{QStringLiteral("quittieren"), QStringLiteral("Quittieren")}));
    QTest::qWait(100);  // the service's id reaches the client

    QDBusMessage click = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    click << 1U << QStringLiteral("quittieren");
    owner.connection().send(click);
    QTRY_VERIFY_WITH_TIMEOUT(app->alarmServices().openAlarms().empty(), 5000);
    const std::string line =
        "13.12.2026 08:15:00 - Alarm 12345 quittiert von " + loginName() + " nach 0 s";
    EXPECT_NE(test::readFile(dir.file("AW.dat")).find(line + "\r\n"), std::string::npos);
    QTRY_VERIFY_WITH_TIMEOUT(!service.closed.empty(), 5000);
    EXPECT_EQ(service.closed, std::vector<uint>{1});
}

}  // namespace
}  // namespace lw

#include "notification_acknowledge_test.moc"
