// Open alarms in the window face as the program wires them: an alarm of a rule with quittieren
// opens the dialog and makes the tray blink; "Alle quittieren" in the tray's menu ends it with
// the line naming the desktop's user; the tray's "Probealarm" sends a probe its way.
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>
#include <fstream>

#include "../support/client_fixture.h"
#include "core/cp1252.h"
#include "core/login_name.h"

namespace lw {
namespace {

// Looks at the menu's top level only and wants the exact text. Gives nullptr when there is no such
// entry, so callers assert before using it.
QAction* menuAction(AlarmTray& tray, const QString& text) {
    for (QAction* a : tray.menu()->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

class OpenAlarmsWindowTest : public test::ClientFixture {
  protected:
    // Set in the constructor because start(), called from SetUp, needs to find the face already
    // chosen.
    OpenAlarmsWindowTest() { face = Face::Window; }

    void SetUp() override {
        // Written before start(), so the rules are there when the program comes up. The first rule
        // asks for nothing but quittieren, the probe's for nothing but vorne; the report expected
        // in the last test follows from that.
        std::ofstream(dir.file("alarme.csv"))
            << "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
               "zvei;12345;;;;;;ja\n"
               "probe;;;;;ja;;\n";
        start();
        connectAndLogin();
        state().ZveiFilter = 1;
        state().SaveFlag = 1;
    }

    // The alarm through the receive loop, and past the record's wait.
    void alarm(const std::string& line) {
        // Needs tmrRead running already, which is why the tests start it before they call this.
        server.send(line + "\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!services().openAlarms().empty(), 3000);
    }

    AlarmServices& services() { return app->alarmServices(); }
    AlarmTray& tray() { return services().desktopAlerts()->tray(); }
    // Dereferenced unchecked: valid only after start() with the window face.
    OpenAlarmsDialog& dialog() { return *services().desktopAlerts()->openAlarmsDialog(); }
};

TEST_F(OpenAlarmsWindowTest, TheTraysAlleQuittierenEndsTheOpenAlarmWithItsLine) {
    w().tmrRead->start();
    alarm("300:2010-12-13 1 12345 1");
    EXPECT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().table()->rowCount(), 1);
    EXPECT_TRUE(tray().blinking());
    EXPECT_TRUE(tray().toolTip().startsWith("1 offener Alarm")) << tray().toolTip().toStdString();
    QAction* all = menuAction(tray(), QStringLiteral("Alle quittieren"));
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->isEnabled());

    // The slots run within trigger(), so the results are checked at once, without waiting.
    all->trigger();
    EXPECT_TRUE(services().openAlarms().empty());
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_FALSE(tray().blinking());
    // The time is the program's own, not the 2010-12-13 of the message. That clock stands still in
    // the test, hence 0 s.
    const std::string line =
        "13.12.2026 08:15:00 - Alarm 12345 quittiert von " + loginName() + " nach 0 s";
    EXPECT_EQ(entries().back(), line);
    // In the file the entry ends with CR LF, in the list it has no line end.
    EXPECT_NE(test::readFile(dir.file("AW.dat")).find(line + "\r\n"), std::string::npos);
}

TEST_F(OpenAlarmsWindowTest, TheDialogsButtonAcknowledgesThatAlarm) {
    w().tmrRead->start();
    alarm("300:2010-12-13 1 12345 1");
    // The button sits in the fourth column of the alarm's row. The cast gives nullptr for an empty
    // cell or another widget, and the assertion stops before the click.
    auto* button = qobject_cast<QPushButton*>(dialog().table()->cellWidget(0, 3));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(services().openAlarms().empty());
    EXPECT_EQ(entries().back(),
              "13.12.2026 08:15:00 - Alarm 12345 quittiert von " + loginName() + " nach 0 s");
}

TEST_F(OpenAlarmsWindowTest, TheTraysProbealarmGoesItsWayAndReports) {
    QAction* probe = menuAction(tray(), QStringLiteral("Probealarm"));
    ASSERT_NE(probe, nullptr);
    // tmrRead is not started here: the probe does not come from the server.
    probe->trigger();
    // The entries are in Windows-1252, where the ö is one byte; the UTF-8 text would not match.
    const std::string raised =
        toCp1252(QStringLiteral("13.12.2026 08:15:00 - Probealarm ausgelöst von %1")
                     .arg(QString::fromStdString(loginName())));
    // The test for empty comes first, as back() needs an entry. The colon tells the closing report
    // from the line "Probealarm ausgelöst", which comes before it.
    QTRY_VERIFY_WITH_TIMEOUT(
        !entries().empty() && entries().back().find("Probealarm: ") != std::string::npos, 5000);
    const std::vector<std::string> lines = entries();
    EXPECT_NE(std::find(lines.begin(), lines.end(), raised), lines.end());
    EXPECT_EQ(lines.back(),
              "13.12.2026 08:15:00 - Probealarm: Ton nicht verlangt, Hinweis nicht verlangt, "
              "Fenster ok, MQTT nicht eingerichtet, Befehle keine");
}

}  // namespace
}  // namespace lw
