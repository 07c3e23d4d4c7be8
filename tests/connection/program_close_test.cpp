// The close path (ProgramClose) as the program wires it: the closing line is the last, what
// has arrived is received first, and a log that cannot be written does not keep the program.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "../support/client_fixture.h"

namespace lw {
namespace {

class WindowCloseTest : public test::ClientFixture {
  protected:
    WindowCloseTest() { face = Face::Window; }
};

TEST_F(WindowCloseTest, ClosingTheWindowWritesTheClosingLine) {
    start();
    app->state().SaveFlag = 1;
    app->window().close();
    const std::string closing = "  Programm manuell beendet.   13.12.2026 08:15:00";
    EXPECT_EQ(app->controls().lbA1->entry(app->controls().lbA1->entryCount() - 1), closing);
    EXPECT_EQ(test::readFile(dir.file("AW.dat")), closing + "\r\n");
    EXPECT_FALSE(app->window().isVisible());
}

TEST_F(WindowCloseTest, CloseGoesAheadWhenTheLogCannotBeWritten) {
    start();
    app->state().SaveFlag = 1;
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    app->window().close();
    EXPECT_FALSE(app->window().isVisible());
    EXPECT_EQ(app->controls().lbA1->entryCount(), 1u);
}

class HeadlessCloseTest : public test::ClientFixture {};

// What has arrived when the program is closed is received, dispatched and logged before the
// closing line; the closing line is the last.
TEST_F(HeadlessCloseTest, CloseReceivesWhatHasArrivedFirst) {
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

}  // namespace
}  // namespace lw
