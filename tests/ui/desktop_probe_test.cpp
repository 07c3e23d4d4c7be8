// The self-test finds the notification service and the tray that come after the start. This
// program runs on a private session bus (dbus-run-session) under Xvfb with Qt's X11 platform,
// where the test owns org.freedesktop.Notifications and, later, a StatusNotifierWatcher with a
// host: Qt's own tray then registers its icon there, as with a panel.
#include "ui/desktop_probe.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QObject>
#include <QThread>
#include <QtTest/QTest>
#include <atomic>
#include <functional>

#include "../support/owned_notification_service.h"
#include "alerting/self_test.h"
#include "alerting/self_test_checks.h"
#include "ui/alarm_tray.h"

namespace lw {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QTest::qWait(10);
    }
    return done();
}

class NotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// What a panel offers: the watcher, with a host registered; it counts the icons that register.
// It answers from a thread of its own, as a panel would from its process: Qt's tray asks it
// synchronously from the event thread.
class StatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  public:
    std::atomic<int> registered{0};
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return {}; }
  public slots:
    void RegisterStatusNotifierItem(const QString&) { ++registered; }
    void RegisterStatusNotifierHost(const QString&) {}
};

TEST(DesktopProbe, NotificationServiceThatComesLaterTakesTheWarningBack) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const AlarmRules rules =
        readAlarmRules("art;muster;text;ton;hinweis;vorne;befehl\nzvei;12345;;;ja;;\n", "").rules;
    const auto probe = makeDesktopProbe();
    int answers = 0;
    probe->setAnswered([&answers] { ++answers; });
    SelfTest test;
    test.addCheck([&] { return notificationWarnings(rules, probe->notificationService()); });
    std::vector<std::string> lines;
    test.addSink([&lines](const std::string& line) { lines.push_back(line); });

    test.run();
    EXPECT_TRUE(lines.empty()) << "nothing said before the answer";
    ASSERT_TRUE(waitFor([&] { return probe->notificationService().has_value(); }));
    test.run();
    EXPECT_EQ(lines, (std::vector<std::string>{"Selbsttest: kein Benachrichtigungsdienst, "
                                               "Hinweise können nicht erscheinen"}));

    NotificationService owner;
    test::OwnedNotificationService service(QStringLiteral("notify"), owner);
    ASSERT_TRUE(service.ok());
    probe->look();
    ASSERT_TRUE(waitFor([&] { return probe->notificationService() == true; }));
    test.run();
    EXPECT_EQ(lines.back(),
              "Selbsttest behoben: kein Benachrichtigungsdienst, Hinweise können nicht erscheinen");
    EXPECT_GE(answers, 2);
}

TEST(DesktopProbe, PanelThatStartsAfterTheClientGetsTheIcon) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb")
        << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    AlarmTray tray{QIcon()};
    SelfTest test;
    test.addCheck([&] { return trayWarnings(tray.trayFound()); });
    std::vector<std::string> lines;
    test.addSink([&lines](const std::string& line) { lines.push_back(line); });
    QTest::qWait(300);  // the probe's first answer: no watcher
    EXPECT_FALSE(tray.trayFound());
    test.run();
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Selbsttest: kein Infobereich (Tray), das Symbol fehlt"}));

    QDBusConnection panel =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("panel"));
    QThread panelThread;
    panelThread.start();
    StatusNotifierWatcher watcher;
    watcher.moveToThread(&panelThread);
    ASSERT_TRUE(panel.registerObject(
        QStringLiteral("/StatusNotifierWatcher"), &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(panel.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    tray.lookForTray();  // the minute's tick
    ASSERT_TRUE(waitFor([&] { return tray.trayFound(); }));
    EXPECT_TRUE(waitFor([&] { return watcher.registered > 0; }))
        << "Qt's icon registered with the panel";
    test.run();
    EXPECT_EQ(lines.back(), "Selbsttest behoben: kein Infobereich (Tray), das Symbol fehlt");

    // The panel goes: the icon goes with it, and the warning is back.
    ASSERT_TRUE(panel.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
    panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    tray.lookForTray();
    EXPECT_TRUE(waitFor([&] { return !tray.trayFound(); }));
    test.run();
    EXPECT_EQ(lines.back(), "Selbsttest: kein Infobereich (Tray), das Symbol fehlt");
    panelThread.quit();
    panelThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
}

}  // namespace
}  // namespace lw

#include "desktop_probe_test.moc"
