/*
 * Runs the whole client with its window and checks the start, an alarm's way to the tray and the
 * history window, a log that cannot be written and the end by a signal. The fixture's start()
 * builds the client, so a file that it has to find must lie in the test's folder before that call.
 * Alarms are put in by hand at app->alarms(); what they change shows up only after the event loop
 * has run, so those checks wait with a time limit.
 */
#include "client_app.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"
#include "termination_signals.h"

namespace lw {
namespace {

class ClientAppTest : public test::ClientFixture {
  protected:
    // The face has to be set before start() builds the client, so it is chosen here and not in the
    // tests.
    ClientAppTest() { face = Face::Window; }
};

TEST_F(ClientAppTest, StartUpSetsTheFirstTextsAndLogsNothingWhileSaveIsOff) {
    start();
    EXPECT_EQ(app->state().TitleText, "Leitwerk Telnet-Client f. FUNKWART - V:24092010");
    EXPECT_EQ(app->state().AppDir, dir.path().string());
    EXPECT_EQ(app->window().edRX->text(), "Empfangsdaten (ungefiltert von FUNKWART)");
    EXPECT_EQ(app->window().lblInfo->text(), "Infozeile");
    EXPECT_EQ(app->controls().edRX->text(), "Empfangsdaten (ungefiltert von FUNKWART)");
    EXPECT_EQ(app->controls().lbA1->entryCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("AW.dat")));
    for (QTimer* t : {app->window().tmrOK, app->window().tmrRead, app->window().tmrNeustart}) {
        EXPECT_FALSE(t->isActive());
    }
}

// The window face hears of an alarm at the pipeline's show stage: the tray names it.
TEST_F(ClientAppTest, TheTrayNamesAnAlarmShown) {
    start();
    AlarmEvent event = zveiEvent(test::zveiLine(1, 12345, 1), test::kStamp, "SK1: 12-345", {});
    event.shown = true;
    app->alarms().alarm(event);
    // Shown once the history has it.
    const auto tip = [&] { return app->alarmServices().desktopAlerts()->tray().toolTip(); };
    // The tip is read afresh on each try, while the event loop runs for up to a second.
    QTRY_VERIFY_WITH_TIMEOUT(tip().endsWith("Letzter Alarm: SK1: 12-345"), 1000);
}

// Ctrl+F and F3 in the main window, "Verlauf…" in the tray's menu and in the list's: each one
// opens the one window "Verlauf", which shows the alarms stored, new ones as they come.
TEST_F(ClientAppTest, ShortcutsAndMenusOpenTheHistoryWithNewAlarms) {
    start();
    AlarmServices& services = app->alarmServices();
    EXPECT_EQ(services.historyWindow(), nullptr);
    win().show();
    // Qt delivers shortcuts only in the active window, so the main window is activated before each
    // key.
    QApplication::setActiveWindow(&win());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_F, Qt::ControlModifier},
                                                              {Qt::Key_F3, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(key);
        QTest::keyClick(&win(), key, modifiers);
        ASSERT_NE(services.historyWindow(), nullptr);
        EXPECT_TRUE(services.historyWindow()->isVisible());
        EXPECT_EQ(services.historyWindow()->windowTitle(), "Verlauf");
        services.historyWindow()->close();
        QApplication::setActiveWindow(&win());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
    }
    // Kept from here on to show that closing merely hides the window: menu and list must bring
    // back this same object.
    HistoryWindow* history = services.historyWindow();
    for (QAction* action : services.desktopAlerts()->tray().menu()->actions()) {
        if (action->text() == "Verlauf…") {
            action->trigger();
        }
    }
    EXPECT_TRUE(history->isVisible());
    history->close();
    emit win().lbA1->historyRequested();
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(services.historyWindow(), history);

    AlarmEvent event = zveiEvent(test::zveiLine(1, 12345, 1), test::kStamp, "SK1: 12-345", {});
    event.shown = true;
    app->alarms().alarm(event);
    QTRY_COMPARE_WITH_TIMEOUT(history->model().rowCount(), 1, 2000);
    EXPECT_EQ(history->model().alarm(0).code, "12345");
}

TEST_F(ClientAppTest, UnwritableLogDoesNotStopTheStart) {
    // The settings switch saving on, as SaveFlag confirms below; otherwise the start would have no
    // reason to touch the log.
    std::ofstream(dir.file("telnet.ini"), std::ios::binary)
        << "x\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n111\r\n";
    // On Linux /dev/full can be opened, but a write to it fails as on a full disk.
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    EXPECT_NO_THROW(start());
    EXPECT_FALSE(app->ended());
    EXPECT_EQ(state().SaveFlag, 1);
    EXPECT_TRUE(w().tmrOK->isActive());
}

TEST_F(ClientAppTest, TerminationSignalClosesTheWindowTheNormalWay) {
    start();
    // Must come before the raise: the default action of SIGTERM would end the test program itself.
    ASSERT_TRUE(closeWindowOnTerminationSignals(&app->window()).ok());
    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!app->window().isVisible(), 2000);
    // The list entry shows that the signal took the same way as a close by hand.
    EXPECT_EQ(app->controls().lbA1->entry(0), "  Programm manuell beendet.   13.12.2026 08:15:00");
}

}  // namespace
}  // namespace lw
