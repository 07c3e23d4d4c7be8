/*
 * Runs the receive tick by hand against a test server and checks the entry list, the log file and
 * the raw field after it. The server sends bytes, a call of tmrRead_Timer takes what has arrived,
 * and ReceivedCount tells how much that one tick took. The timer has to stay active afterwards,
 * even when writing the log fails.
 */
#include "connection/receive_loop.h"

#include <gtest/gtest.h>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"

namespace lw {
namespace {

class ReceiveLoopTest : public test::ClientFixture {
  protected:
    void startConnected() {
        start();
        connectAndLogin();
        state().ZveiFilter = state().FmsFilter = state().PocsagFilter = 1;
        state().SaveFlag = 1;
    }
    // Ticks until the receive loop has taken everything the server sent.
    void readAll() {
        // Three ticks in a row must take nothing before the stream counts as drained; a tick that
        // takes data starts the count again.
        for (int idle = 0; idle < 3;) {
            app->receiveLoop().tmrRead_Timer();
            idle = state().ReceivedCount == 0 ? idle + 1 : 0;
        }
    }
    std::string log() { return test::readFile(dir.file("AW.dat")); }
};

TEST_F(ReceiveLoopTest, SameListAndLogWhetherWholeLineByLineOrChunked) {
    const std::vector<std::string> alarms = test::mixedAlarms(50);
    std::string stream;
    for (const std::string& line : alarms) {
        stream += line;
    }
    const std::vector<std::vector<std::string>> deliveries = {
        {stream}, alarms, test::randomChunks(stream, 200, 42)};
    std::vector<std::string> firstEntries;
    std::string firstLog;
    for (const auto& pieces : deliveries) {
        // Each round needs an empty log, or the comparison would include the lines of the round
        // before.
        std::filesystem::remove(dir.file("AW.dat"));
        startConnected();
        const std::size_t handshakeEntries = w().lbA1->entryCount();
        for (const std::string& piece : pieces) {
            server.send(piece);
            // One tick per piece may leave bytes behind, as it takes at most 1024; readAll fetches
            // the rest.
            app->receiveLoop().tmrRead_Timer();
            EXPECT_LE(state().ReceivedCount, 1024);
        }
        readAll();
        std::vector<std::string> list = entries();
        list.erase(list.begin(), list.begin() + static_cast<long>(handshakeEntries));
        // The first round becomes the reference, with 17 + 13 + 68 + 64 = 162 entries.
        if (firstEntries.empty()) {
            firstEntries = list;
            firstLog = log();
            // FMS: the status line, its status text and two text lines.
            EXPECT_EQ(list.size(), 17u + 13u + 17u * 4 + 16u * 4);
        } else {
            EXPECT_EQ(list, firstEntries);
            EXPECT_EQ(log(), firstLog);
        }
        EXPECT_TRUE(w().tmrRead->isActive());
    }
}

TEST_F(ReceiveLoopTest, ReceptionGoesOnWhenTheLogCannotBeWritten) {
    startConnected();
    // Opening /dev/full works but writing to it fails. The link can only be created while no log
    // file exists.
    std::filesystem::create_symlink("/dev/full", dir.file("AW.dat"));
    server.send(test::zveiLine(2, 12345, 2) + "\r\n");
    app->receiveLoop().tmrRead_Timer();
    EXPECT_THROW(app->held().raise(), LogWriteError);  // reported once the tick has ended
    EXPECT_TRUE(w().tmrRead->isActive());
    EXPECT_EQ(entries().back(), "     Sirenenalarm Feuer");
    server.send(test::zveiLine(3, 54321, 0) + "\r\n");
    app->receiveLoop().tmrRead_Timer();
    EXPECT_THROW(app->held().raise(), LogWriteError);
    // The first 11 characters end before the time: 54321 on loop 3 gives "SK3: 54-321".
    EXPECT_EQ(entries().back().substr(0, 11), "SK3: 54-321");
}

TEST_F(ReceiveLoopTest, RawFieldAndNothingWaiting) {
    startConnected();
    w().edRX->setText("vorher");
    app->receiveLoop().tmrRead_Timer();  // nothing waiting: nothing changes
    EXPECT_EQ(w().edRX->text(), "vorher");
    EXPECT_EQ(state().ReceivedCount, 0);
    server.send("irgendwas\r\n");
    app->receiveLoop().tmrRead_Timer();
    // A line that is no alarm still reaches the raw field, without its line end.
    EXPECT_EQ(w().edRX->text(), "irgendwas");
}

}  // namespace
}  // namespace lw
