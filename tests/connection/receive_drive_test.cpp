// Reception driven by the socket: an alarm is taken the moment it arrives, not at the next
// timer tick, a burst is drained without waiting, and nothing is taken while the receive loop
// is stopped for an answer of the connect sequence or the supervision.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"

namespace lw {
namespace {

class ReceiveDriveTest : public test::ClientFixture {
  protected:
    void SetUp() override {
        start();
        connectAndLogin();
        state().ZveiFilter = 1;
        // Far beyond any wait below: only the arrival of data can run the receive tick.
        w().tmrRead->setInterval(60'000);
        w().tmrRead->start();
    }
    // Lets the event loop run until done() or the time is up; false when it is up.
    static bool runUntil(const std::function<bool()>& done, int timeoutMs = 2000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
};

TEST_F(ReceiveDriveTest, AlarmIsTakenWhenItArrives) {
    const std::size_t before = w().lbA1->entryCount();
    server.send(test::zveiLine(1, 12345, 0) + "\r\n");
    EXPECT_TRUE(runUntil([&] { return w().lbA1->entryCount() > before; }, 500));
}

TEST_F(ReceiveDriveTest, BurstOfManyReceivesIsDrainedAtOnce) {
    const std::size_t before = w().lbA1->entryCount();
    std::string burst;
    for (int i = 0; i < 300; ++i) {
        burst += test::zveiLine(1, 10000 + i, 0) + "\r\n";  // about 8 KB
    }
    server.send(burst);
    EXPECT_TRUE(runUntil([&] { return w().lbA1->entryCount() == before + 300; }, 1000));
    EXPECT_EQ(w().lbA1->entry(before + 299).substr(0, 11), "SK1: 10-299");
}

TEST_F(ReceiveDriveTest, NothingIsTakenWhileTheReceiveLoopIsStopped) {
    w().tmrRead->stop();  // as at the supervision's test tick
    server.send("100\r\n");
    runUntil([] { return false; }, 100);
    ASSERT_TRUE(app->link().bytesWaiting() > 0 || app->link().input().hasLine());
    EXPECT_EQ(info(), "Verbindung zu FUNKWORT hergestellt");
}

}  // namespace
}  // namespace lw
