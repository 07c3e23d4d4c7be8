// The end of the program under load: closing always ends the process, whatever the log does,
// and nothing is received or logged after the closing line.
#include <string>
#include <thread>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

// Alarms every millisecond for far longer than any test runs.
std::string floodScript() {
    return "repeat 100000\nsend 300:2010-12-13 1 12345 1\nwait 1\nend\n";
}

class Shutdown : public EndToEndFixture {};

TEST_F(Shutdown, ClosingLineIsTheLastLineWhileAlarmsPourIn) {
    startSimulator(floodScript());
    writeSettings(settingsFor(simPort));
    startClient();
    ASSERT_TRUE(waitForAlarmOutput(200, 10s)) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    const std::string before = logBytes();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(logBytes(), before) << "the ended program still wrote";
    const LogFile aw = log();
    EXPECT_EQ(aw.tail, "");
    ASSERT_FALSE(aw.lines.empty());
    EXPECT_EQ(maskStamps(aw.lines.back()), kClosingLine);
}

// The log fails on every line, so a "Fehler" box is open when the end comes, and the closing
// line cannot be written either: the process must end all the same, and at once.
TEST_F(Shutdown, ProgramEndsOnSigtermWhenNoLineCanBeLogged) {
    startSimulator(floodScript());
    writeSettings(settingsFor(simPort));
    fs::create_symlink("/dev/full", runDir / "AW.dat");
    startClient();
    ASSERT_TRUE(waitForRecord({"210", loginLine(kUser, kPassword)}, 5s)) << diagnosis();
    ASSERT_TRUE(waitFor([&] { return clientErrors().find("Fehler: ") != std::string::npos; }, 5s))
        << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient(2s)), "exited with 0") << clientErrors();
}

}  // namespace
}  // namespace lw::e2e
