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

#include "../support/owned_notification_service.h"

namespace lw {
namespace {

// Stands in for the desktop's service by only recording. The vectors fill while the event loop
// runs, so the tests wait before they read them.
class NotificationRecorder final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    // The field order is the order of the braces in Notify's push_back, where hints come before
    // actions although the D-Bus call has them the other way round.
    struct Call {
        QString app, summary, body;
        QVariantMap hints;
        QStringList actions;
    };
    std::vector<Call> calls;
    std::vector<uint> closed;

  public slots:
    // Qt matches an incoming call to this slot by its argument types, so they have to stay those
    // of the D-Bus signature. The unnamed ones are the id to replace, the icon and the timeout.
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int) {
        calls.push_back({app, summary, body, hints, actions});
        // Ids count up from 1, since the size is taken after the push. The later test relies on
        // this when it sends signals for ids 1 and 2.
        return static_cast<uint>(calls.size());
    }
    void CloseNotification(uint id) { closed.push_back(id); }
    QStringList GetCapabilities() {
        return {QStringLiteral("body"), QStringLiteral("body-markup"),
                QStringLiteral("body-hyperlinks"), QStringLiteral("body-images")};
    }
};

TEST(DesktopNotifier, ReachesTheNotificationServiceOnTheSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    NotificationRecorder recorder;
    test::OwnedNotificationService service(QStringLiteral("recorder"), recorder);
    ASSERT_TRUE(service.ok());

    const auto notifier = makeDesktopNotifier(nullptr);
    // Hostile text arrives as the text it is: the service reads the body as markup, so that
    // comes escaped.
    notifier->notify(QStringLiteral("Brand & Person <i>"),
                     QStringLiteral("Brand \"B3\" & Person; $(rm -rf ~) <b>Wohnhaus</b> <img "
                                    "src=\"http://x/y.png\"/> &amp;\nÄußeres"));
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop between the looks. The loop ends at the first call, or after five
    // seconds without one.
    while (recorder.calls.empty() && waited.elapsed() < 5000) {
        QTest::qWait(20);
    }
    // An ASSERT, because front() on an empty vector would be undefined.
    ASSERT_EQ(recorder.calls.size(), 1U);
    const auto& call = recorder.calls.front();
    EXPECT_EQ(call.app, "Leitwerk Telnet-Client");
    EXPECT_EQ(call.summary, "Brand & Person <i>") << "the summary is plain text";
    // Only &, < and > are replaced; quotes, the shell text and the line break stay. The &amp;
    // already in the input becomes &amp;amp;, so that a reader of markup shows it as it was sent.
    EXPECT_EQ(call.body,
              QStringLiteral("Brand \"B3\" &amp; Person; $(rm -rf ~) &lt;b&gt;Wohnhaus&lt;/"
                             "b&gt; &lt;img src=\"http://x/y.png\"/&gt; &amp;amp;\n"
                             "Äußeres"));
    // A missing hint would read as 0 here and fail as well.
    EXPECT_EQ(call.hints.value("urgency").toInt(), 2) << "an alarm stays until it is closed";
}

// Runs the event loop until done() holds or five seconds have passed. The last call of done()
// decides, so a condition met during the final wait still counts.
template <typename Done>
bool waitFor(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) {
        QTest::qWait(20);
    }
    return done();
}

TEST(DesktopNotifier, AnOpenAlarmsNotificationOffersQuittierenAndGoesWhenAcknowledged) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    NotificationRecorder recorder;
    test::OwnedNotificationService service(QStringLiteral("service"), recorder);
    ASSERT_TRUE(service.ok());
    const auto notifier = makeDesktopNotifier(nullptr);
    std::vector<QString> requested;
    notifier->setAcknowledgeRequest([&](const QString& key) { requested.push_back(key); });

    // No key is given here, so no button is expected. Being sent first, this one gets id 1 and the
    // alarm gets id 2.
    notifier->notify(QStringLiteral("Warnung"), QStringLiteral("ohne Quittierung"));
    notifier->notify(QStringLiteral("12345"), QStringLiteral("Vollalarm"),
                     QStringLiteral("alarm-7"));
    ASSERT_TRUE(waitFor([&] { return recorder.calls.size() == 2; }));
    EXPECT_TRUE(recorder.calls[0].actions.isEmpty());
    // The action list holds pairs: the key that comes back in ActionInvoked, then the label on the
    // button.
    EXPECT_EQ(recorder.calls[1].actions,
              (QStringList{QStringLiteral("quittieren"), QStringLiteral("Quittieren")}));
    QTest::qWait(100);  // the reply with the id reaches the notifier

    // The user clicks the button: the desktop says so with a signal.
    const auto invoke = [&](uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << action;
        // Sent over the connection the service uses, so that the signal has the same sender as the
        // service itself.
        service.connection().send(signal);
    };
    invoke(1, QStringLiteral("quittieren"));  // the plain warning: nothing to acknowledge
    invoke(2, QStringLiteral("default"));     // a click on the body is no acknowledgement
    invoke(2, QStringLiteral("quittieren"));
    ASSERT_TRUE(waitFor([&] { return !requested.empty(); }));
    // Leaves time for surplus requests to arrive. The comparison then also shows that the first
    // two signals asked for nothing.
    QTest::qWait(100);
    EXPECT_EQ(requested, std::vector<QString>{QStringLiteral("alarm-7")});

    notifier->close(QStringLiteral("alarm-7"));
    ASSERT_TRUE(waitFor([&] { return !recorder.closed.empty(); }));
    // The key alarm-7 has led back to id 2, and the plain warning with id 1 was not closed.
    EXPECT_EQ(recorder.closed, std::vector<uint>{2});
}

// No service is set up here, so no id ever comes back for the key k, and close still has to
// return. The test has no expectations; it passes by reaching its end.
TEST(DesktopNotifier, WithoutAServiceNothingHangsOrCrashes) {
    const auto notifier = makeDesktopNotifier(nullptr);
    notifier->notify(QStringLiteral("Titel"), QStringLiteral("Text"));
    notifier->notify(QStringLiteral("Titel"), QStringLiteral("Text"), QStringLiteral("k"));
    notifier->close(QStringLiteral("k"));
    QTest::qWait(200);
}

}  // namespace
}  // namespace lw

#include "desktop_notifier_test.moc"
