// The table of the controls and the guard around every handler, as the program wires them.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../support/client_fixture.h"
#include "ui/guarded_application.h"

namespace lw {
namespace {

class ControlBindingsTest : public test::ClientFixture {
  protected:
    // The face is set in the constructor so that it is in place before a test calls start().
    ControlBindingsTest() { face = Face::Window; }
};

TEST_F(ControlBindingsTest, BindingTableHasItsRowsInOrder) {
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
    // Each handler's name must begin with its source's object name and an underscore, as
    // chkFMS_Click does for chkFMS. rfind from position 0 can match only at the start, so 0 means
    // "begins with".
    for (const EventBinding& row : app->bindings()) {
        const std::string source = row.source->objectName().toStdString();
        EXPECT_EQ(std::string(row.handler).rfind(source + "_", 0), 0u) << row.handler;
    }
}

// Without a window.
class HeadlessGuardTest : public test::ClientFixture {};

// A failure is the face's line, which is written beside the event thread, never a direct write
// to standard error that a stalled reader could hold up.
TEST_F(HeadlessGuardTest, FailuresGoToTheFace) {
    std::ofstream(dir.file("telnet.ini"), std::ios::binary)
        << "x\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n111\r\n";
    // /dev/full can be opened, but writing to it fails as on a full disk, even for root. Link and
    // settings must exist before start().
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    start();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].contains("AW.dat")) << dialogs.errors[0].toStdString();
}

TEST(GuardedLoop, FailingHandlerShowsFehlerOnceAndTheNextTickStillRuns) {
    auto* guarded = qobject_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_NE(guarded, nullptr);
    int reports = 0;
    std::string cause;
    // The reporter holds references to locals of this test, while the application object lives
    // until the program ends. It is therefore taken away again in the last line.
    guarded->setErrorReporter([&reports, &cause](const std::string& what) {
        ++reports;
        cause = what;
    });
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&ticks] {
        // The count rises before the throw, so only the first tick fails; reaching three shows
        // that the timer and the loop outlived the exception.
        if (++ticks == 1) {
            throw std::runtime_error("Testfehler");
        }
    });
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 3, 2000);
    timer.stop();
    // Gives a late second report time to arrive before the count is compared with exactly one.
    QTest::qWait(20);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(cause, "Testfehler") << "the box says what failed";
    guarded->setErrorReporter({});
}

}  // namespace
}  // namespace lw
