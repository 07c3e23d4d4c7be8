// A notification reaches the desktop's notification service: this program runs on a private
// session bus (dbus-run-session), where the test owns org.freedesktop.Notifications and
// records every call.
#include "ui/desktop_notifier.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>
#include <QtTest/QTest>

namespace lw {
namespace {

class NotificationRecorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString app, summary, body;
        QVariantMap hints;
    };
    std::vector<Call> calls;

  public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap& hints, int) {
        calls.push_back({app, summary, body, hints});
        return static_cast<uint>(calls.size());
    }
    QStringList GetCapabilities() {
        return {QStringLiteral("body"), QStringLiteral("body-markup"),
                QStringLiteral("body-hyperlinks"), QStringLiteral("body-images")};
    }
};

TEST(DesktopNotifier, ReachesTheNotificationServiceOnTheSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    // The service lives on a connection of its own, as a desktop's would.
    QDBusConnection service =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("recorder"));
    NotificationRecorder recorder;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const auto notifier = makeDesktopNotifier(nullptr);
    // Hostile text arrives as the text it is: the service reads the body as markup, so that
    // comes escaped.
    notifier->notify(QStringLiteral("Brand & Person <i>"),
                     QStringLiteral("Brand \"B3\" & Person; $(rm -rf ~) <b>Wohnhaus</b> <img "
                                    "src=\"http://x/y.png\"/> &amp;\nÄußeres"));
    QElapsedTimer waited;
    waited.start();
    while (recorder.calls.empty() && waited.elapsed() < 5000) {
        QTest::qWait(20);
    }
    ASSERT_EQ(recorder.calls.size(), 1U);
    const auto& call = recorder.calls.front();
    EXPECT_EQ(call.app, "Leitwerk Telnet-Client");
    EXPECT_EQ(call.summary, "Brand & Person <i>") << "the summary is plain text";
    EXPECT_EQ(call.body,
              QStringLiteral("Brand \"B3\" &amp; Person; $(rm -rf ~) &lt;b&gt;Wohnhaus&lt;/"
                             "b&gt; &lt;img src=\"http://x/y.png\"/&gt; &amp;amp;\n"
                             "Äußeres"));
    EXPECT_EQ(call.hints.value("urgency").toInt(), 2) << "an alarm stays until it is closed";
    QDBusConnection::disconnectFromBus(QStringLiteral("recorder"));
}

TEST(DesktopNotifier, WithoutAServiceNothingHangsOrCrashes) {
    const auto notifier = makeDesktopNotifier(nullptr);
    notifier->notify(QStringLiteral("Titel"), QStringLiteral("Text"));
    QTest::qWait(200);
}

}  // namespace
}  // namespace lw

#include "desktop_notifier_test.moc"
