// The real client with two simulators: the first server is down at the start, so the client
// goes to the second and takes its alarms; once the first is up, a trial connection logs in
// there and becomes the link. Every alarm the first sent is in AW.dat once, every alarm of the
// second at most once, and both switches are logged.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

// A loopback port nobody listens on yet.
std::uint16_t freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Numbered ZVEI alarms code, code+1, ...; the first at once, then one every pauseMs.
std::string alarmScript(int firstCode, int count, int pauseMs) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        script += "send 300:2010-12-13 1 " + std::to_string(firstCode + i) + " 1\n";
        script += "wait " + std::to_string(pauseMs) + "\n";
    }
    return script;
}

// "12345" as an output line shows it: "12-345".
std::string shownCode(const std::string& code) {
    return code.substr(0, 2) + "-" + code.substr(2);
}

std::vector<std::string> sentCodes(const fs::path& sentLog) {
    std::vector<std::string> codes;
    std::istringstream in(test::readFile(sentLog.string()));
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find("300:2010-12-13 1 ");
        if (at != std::string::npos) {
            codes.push_back(line.substr(at + 17, 5));
        }
    }
    return codes;
}

class Failover : public EndToEndFixture {
  protected:
    std::map<std::string, int> alarmCounts() const {
        std::map<std::string, int> counts;
        for (const std::string& line : log().lines) {
            if (line.rfind("SK1: ", 0) == 0 && line.size() >= 11) {
                ++counts[line.substr(5, 6)];
            }
        }
        return counts;
    }
    bool logHas(const std::string& part) const {
        return logBytes().find(part) != std::string::npos;
    }
};

TEST_F(Failover, ToTheSecondWhileTheFirstIsDownAndBackWithoutLossOrDoubles) {
    const std::uint16_t firstPort = freePort();
    const std::uint16_t secondPort = startSimulator(alarmScript(10001, 60, 250));
    writeSettings(settingsFor(firstPort));
    std::ofstream(binDir / "leitwerk.ini")
        << "[Verbindung]\nErsatzserver=127.0.0.1:" << secondPort << "\nZurueckMin=1\n";
    logPath = binDir / "AW.dat";
    startClient(ClientStart(Face::Headless));
    ASSERT_TRUE(started()) << diagnosis();

    const std::string toSecond =
        " - Verbindung zum Ersatzserver 127.0.0.1:" + std::to_string(secondPort);
    ASSERT_TRUE(waitFor([&] { return logHas(toSecond); }, 15s)) << diagnosis();
    ASSERT_TRUE(waitFor([&] { return alarmCounts().size() >= 3; }, 10s)) << diagnosis();

    // The first comes up; its script starts with the trial's login.
    const fs::path firstDir = scratch.path() / "sim1";
    fs::create_directories(firstDir);
    ServerStart firstStart(ServerKind::Simulator, alarmScript(20001, 12, 150));
    firstStart.port = firstPort;
    std::uint16_t reported = 0;
    const auto first = startServerIn(firstDir, firstStart, reported);
    ASSERT_EQ(reported, firstPort);

    const std::string back =
        " - Zur\xFC"
        "ck zum ersten Server 127.0.0.1:" +
        std::to_string(firstPort);
    // ZurueckMin=1 is 3 s with the divided clock.
    ASSERT_TRUE(waitFor([&] { return logHas(back); }, 15s)) << diagnosis();
    ASSERT_TRUE(waitFor([&] { return alarmCounts().count("20-012") == 1; }, 10s)) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const auto counts = alarmCounts();
    const std::vector<std::string> fromFirst = sentCodes(firstDir / "sent.txt");
    ASSERT_EQ(fromFirst.size(), 12u);
    for (const std::string& code : fromFirst) {
        EXPECT_EQ(counts.count(shownCode(code)) ? counts.at(shownCode(code)) : 0, 1) << code;
    }
    for (const auto& [code, n] : counts) {
        EXPECT_EQ(n, 1) << code;
    }
    // The second's alarms up to the switch came through: none missing before the last one shown.
    int lastSecond = 0;
    for (const auto& [code, n] : counts) {
        if (code[0] == '1') {
            lastSecond = std::max(lastSecond, std::stoi(code.substr(0, 2) + code.substr(3)));
        }
    }
    for (int code = 10001; code <= lastSecond; ++code) {
        EXPECT_EQ(counts.count(shownCode(std::to_string(code))), 1u) << code;
    }
    // Switch lines in order, and the first's alarms after the way back.
    const std::string bytes = logBytes();
    EXPECT_LT(bytes.find(toSecond), bytes.find(back));
    EXPECT_LT(bytes.find(back), bytes.find("SK1: 20-001"));
}

}  // namespace
}  // namespace lw::e2e
