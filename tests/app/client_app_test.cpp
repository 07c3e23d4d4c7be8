#include "client_app.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <csignal>
#include <fstream>

#include "../support/client_fixture.h"
#include "termination_signals.h"
#include "ui/guarded_application.h"

namespace lw {
namespace {

class ClientAppTest : public test::ClientFixture {
  protected:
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

TEST_F(ClientAppTest, BindingTableHasItsRowsInOrder) {
    start();
    std::vector<std::string> names;
    for (const EventBinding& row : app->bindings()) {
        names.emplace_back(row.handler);
    }
    const std::vector<std::string> expected = {
        "chkFMS_Click",       "chkMinimiert_Click",  "chkPocsag_Click",
        "chkSave_Click",      "chkStart_Click",      "chkZVEI_Click",
        "cmdConnect_Click",   "cmdDisconnect_Click", "cmdTelnetSpeichern_Click",
        "edEingabe_KeyPress", "edEingabe_MouseDown", "edPasswort_MouseDown",
        "edUser_MouseDown",   "tmrNeustart_Timer",   "tmrOK_Timer",
        "tmrRead_Timer",      "tmrRetry_Timer",      "Win_1_Close"};
    EXPECT_EQ(names, expected);
    for (const EventBinding& row : app->bindings()) {
        const std::string source = row.source->objectName().toStdString();
        EXPECT_EQ(std::string(row.handler).rfind(source + "_", 0), 0u) << row.handler;
    }
}

TEST_F(ClientAppTest, ClosingTheWindowWritesTheClosingLine) {
    start();
    app->state().SaveFlag = 1;
    app->window().close();
    const std::string closing = "  Programm manuell beendet.   13.12.2026 08:15:00";
    EXPECT_EQ(app->controls().lbA1->entry(app->controls().lbA1->entryCount() - 1), closing);
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), closing + "\r\n");
    EXPECT_FALSE(app->window().isVisible());
}

TEST_F(ClientAppTest, CloseGoesAheadWhenTheLogCannotBeWritten) {
    start();
    app->state().SaveFlag = 1;
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    app->window().close();
    EXPECT_FALSE(app->window().isVisible());
    EXPECT_EQ(app->controls().lbA1->entryCount(), 1u);
}

TEST_F(ClientAppTest, UnwritableLogDoesNotStopTheStart) {
    std::ofstream(dir.file("telnet.ini"), std::ios::binary)
        << "x\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n111\r\n";
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    EXPECT_NO_THROW(start());
    EXPECT_FALSE(app->ended());
    EXPECT_EQ(state().SaveFlag, 1);
    EXPECT_TRUE(w().tmrOK->isActive());
}

TEST_F(ClientAppTest, TerminationSignalClosesTheWindowTheNormalWay) {
    start();
    ASSERT_TRUE(closeWindowOnTerminationSignals(&app->window()).ok());
    std::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!app->window().isVisible(), 2000);
    EXPECT_EQ(app->controls().lbA1->entry(0), "  Programm manuell beendet.   13.12.2026 08:15:00");
}

// Without a window.
class HeadlessClientAppTest : public test::ClientFixture {};

// A failure is the face's line, which is written beside the event thread, never a direct write
// to standard error that a stalled reader could hold up.
TEST_F(HeadlessClientAppTest, FailuresGoToTheFace) {
    std::ofstream(dir.file("telnet.ini"), std::ios::binary)
        << "x\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n111\r\n";
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    start();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains("AW.dat")) << dialogs.errors[0].toStdString();
}

// What has arrived when the program is closed is received, dispatched and logged before the
// closing line; the closing line is the last.
TEST_F(HeadlessClientAppTest, CloseReceivesWhatHasArrivedFirst) {
    start();
    connectAndLogin();
    state().ZveiFilter = 1;
    state().SaveFlag = 1;
    ASSERT_TRUE(w().tmrRead->isActive());
    std::string burst;
    for (int i = 0; i < 40; ++i) {
        burst += "300:2010-12-13 1 " + std::to_string(10000 + i) + " 1\r\n";
    }
    server.send(burst);
    ASSERT_GT(app->link().bytesWaiting(), 0);
    w().close();
    const std::string closing = "  Programm manuell beendet.   13.12.2026 08:15:00";
    QTRY_VERIFY_WITH_TIMEOUT(!entries().empty() && entries().back() == closing, 3000);
    const std::string log = test::readFile(dir.file("AW.dat"));
    for (int i = 0; i < 40; ++i) {
        const std::string code = "SK1: " + std::to_string(10 + i / 1000) + "-0" +
                                 std::to_string(i / 10 % 10) + std::to_string(i % 10);
        EXPECT_NE(log.find(code), std::string::npos) << code << " not in\n" << log;
    }
    EXPECT_TRUE(log.ends_with(closing + "\r\n"));
    EXPECT_FALSE(w().tmrRead->isActive());
}

TEST(GuardedLoop, FailingHandlerShowsFehlerOnceAndTheNextTickStillRuns) {
    auto* guarded = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_NE(guarded, nullptr);
    int reports = 0;
    guarded->setErrorReporter([&reports] { ++reports; });
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] {
        if (++ticks == 1) {
            throw std::runtime_error("Testfehler");
        }
    });
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    timer.stop();
    QTest::qWait(20);
    EXPECT_EQ(reports, 1);
    guarded->setErrorReporter({});
}

}  // namespace
}  // namespace lw
