// A FIFO in place of a file the program reads, as the service runs it (--ohne-fenster
// --config). A name file, whether there at the start or appearing while the program runs, is
// refused with its name on standard error, the program goes on receiving, and SIGTERM ends it
// at once.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kRefused = "leitwerk: zvei.csv ist keine normale Datei und wird nicht verwendet";
// The bound the service manager is given: a stop that takes longer is a hang.
constexpr auto kStopBound = 2s;

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
        ++count;
    }
    return count;
}

class NameFileFifo : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
    }

    void startHeadless() { startClient(ClientStart(Face::Headless)); }

    void makeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

    // SIGTERM; the program must have ended well within the bound.
    void expectQuickEnd() {
        const auto before = std::chrono::steady_clock::now();
        const int status = endClient(5s);
        const auto took = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(describeWaitStatus(status), "exited with 0") << diagnosis();
        EXPECT_LT(took, kStopBound)
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    }
};

TEST_F(NameFileFifo, AtTheStartTheProgramConnectsLogsAlarmsAndEndsOnSigterm) {
    const std::vector<std::string> alarms = mixedAlarms(6);
    startSimulator(pacedScript(alarms));
    writeSettings(settingsFor(simPort));
    makeFifo(binDir / "zvei.csv");
    startHeadless();
    EXPECT_TRUE(waitFor([&] { return alarmOutput(log()) == expectedOutput(alarms); }, 15s))
        << diagnosis();
    EXPECT_TRUE(waitFor([&] { return clientErrors().find(kRefused) != std::string::npos; }, 5s))
        << clientErrors();
    expectQuickEnd();
}

TEST_F(NameFileFifo, AppearingWhileRunningReceptionGoesOnAndSigtermEndsTheProgram) {
    startSimulator(
        "wait 1500\nsend 300:2010-12-13 1 12345 1\nwait 3500\n"
        "send 300:2010-12-13 1 12345 1\n");
    writeSettings(settingsFor(simPort));
    std::ofstream(binDir / "zvei.csv", std::ios::binary) << "zvei,description\n12345,FF Alt\n";
    startHeadless();
    ASSERT_TRUE(waitFor([&] { return countOf(logBytes(), "\r\n     FF Alt\r\n") == 1; }, 10s))
        << diagnosis();

    fs::remove(binDir / "zvei.csv");
    makeFifo(binDir / "zvei.csv");
    EXPECT_TRUE(waitFor([&] { return clientErrors().find(kRefused) != std::string::npos; }, 3s))
        << diagnosis();
    // The second alarm is received and logged, now without the name.
    EXPECT_TRUE(waitFor([&] { return countOf(logBytes(), "mit Weckton") == 2; }, 10s))
        << diagnosis();
    EXPECT_EQ(countOf(logBytes(), "FF Alt"), 1u);
    expectQuickEnd();
}

// Without a window there is no first-run question: a FIFO as telnet.ini ends the start at
// once, with its name, instead of being taken for a missing file.
TEST_F(NameFileFifo, TelnetIniAsFifoEndsTheStartWithItsName) {
    makeFifo(binDir / "telnet.ini");
    startHeadless();
    const auto status = client->waitForExit(5s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(describeWaitStatus(*status), "exited with 2");
    EXPECT_TRUE(clientErrors().starts_with(
        "leitwerk: telnet.ini ist keine normale Datei und wird nicht verwendet ("))
        << clientErrors();
}

}  // namespace
}  // namespace lw::e2e
