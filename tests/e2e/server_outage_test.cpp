// A server that is not there: at the start, or gone for a while during the run. Nobody is
// there to answer anything, which is exactly the unattended case: the program has to go on
// by itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kLogin = loginLine(kUser, kPassword);
const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

// A port on 127.0.0.1 that nobody listens on right now.
std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class ServerOutage : public EndToEndFixture {};

// 4. No server at the start. The autostarted connect fails without a question, the program
// keeps running and ends cleanly on SIGTERM.
TEST_F(ServerOutage, NoServerAtTheStartTheProgramWaitsAndEndsCleanlyOnSigterm) {
    writeSettings(settingsFor(freePort()));
    startClient();
    ASSERT_TRUE(started());
    std::this_thread::sleep_for(1500ms);  // well past the failed sequence (4 ticks of 50 ms)
    ASSERT_TRUE(client->running()) << describeWaitStatus(*client->waitStatus());

    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    const LogFile aw = withoutSelfTest(log());
    EXPECT_EQ(aw.tail, "");
    // The failed unattended attempts ask nothing and log nothing (there was no connection to
    // lose, and nobody disconnected by hand); the closing line follows the start line.
    ASSERT_EQ(aw.lines.size(), 3u);
    EXPECT_EQ(maskStamps(aw.lines.back()), kClosingLine);
}

// 4. The server comes up within the first supervision cycle: the supervision's attempt finds
// it, and alarms arrive.
TEST_F(ServerOutage, ServerComingUpWithinTheFirstCycleIsFoundByTheSupervision) {
    const std::uint16_t port = freePort();
    writeSettings(settingsFor(port));
    startClient();
    ASSERT_TRUE(started());
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(client->running());

    const std::vector<std::string> alarms = {"300:2010-12-13 1 40001 1",
                                             "320:2010-12-13 1 0000004 3 " + hexOf("endlich")};
    startSimulator(pacedScript(alarms), port);
    ASSERT_TRUE(waitForRecord({"210", kLogin}, kCycle + 5s)) << "the supervision did not connect";
    const auto expected = expectedOutput(alarms);
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 5s));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const LogFile aw = log();
    EXPECT_EQ(aw.tail, "");
    EXPECT_EQ(alarmOutput(aw), expected);
    EXPECT_EQ(recordLines(), (std::vector<std::string>{"210", kLogin}));
}

// The server is away when the supervision tries to connect again: at the start, or after it
// went away during the run. Once it is back, an unattended client has to find it by itself.
struct OutageCase {
    const char* name;
    bool serverAtStart;  // false: no server at the start; true: a server that then exits
};

void PrintTo(const OutageCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerBackAfterACycle : public ServerOutage,
                              public ::testing::WithParamInterface<OutageCase> {};

TEST_P(ServerBackAfterACycle, ClientConnectsAgainByItself) {
    const std::uint16_t port = freePort();
    if (GetParam().serverAtStart) {
        startSimulator("wait 100\nexit\n", port);
        ASSERT_EQ(simPort, port);
    }
    writeSettings(settingsFor(port));
    startClient();
    ASSERT_TRUE(started());
    if (GetParam().serverAtStart) {
        ASSERT_TRUE(waitForRecord({"210", kLogin}, 5s));
        ASSERT_TRUE(sim->waitForExit(5s)) << "the simulator did not go away";
    }
    // Away over the supervision's first attempt, back after it.
    std::this_thread::sleep_for(kCycle + 2s);
    ASSERT_TRUE(client->running());
    const std::vector<std::string> alarms = {"300:2010-12-13 2 50001 2"};
    startSimulator(pacedScript(alarms), port);

    EXPECT_TRUE(waitForRecord({"210", kLogin}, kCycle + 3s))
        << "no new connection within a supervision cycle after the server came back";
    EXPECT_TRUE(waitForAlarmOutput(1, 2s));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
}

INSTANTIATE_TEST_SUITE_P(Outage, ServerBackAfterACycle,
                         ::testing::Values(OutageCase{"NoServerAtTheStart", false},
                                           OutageCase{"ServerGoneDuringTheRun", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw::e2e
