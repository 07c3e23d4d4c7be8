// The command of an alarm rule in the real program: a pager text full of shell syntax
// reaches the program as one argument, exactly as it was sent, and no shell ever runs it; a
// command that fails is written to AW.dat.
#include <fstream>
#include <string>

#include "../alarms/message_text.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

class AlarmRules : public EndToEndFixture {};

TEST_F(AlarmRules, HostileTextReachesTheCommandAsOneLiteralArgument) {
    const fs::path marker = binDir / "pwned";
    const std::string hostile = "Brand \"B3\"; touch " + marker.string() + " $(touch " +
                                marker.string() + ") `touch " + marker.string() + "` & | > x";
    startSimulator("wait 1500\nsend 320:2010-12-13 1 1234567 1 " + test::hexOf(hostile) + "\n");
    writeSettings(settingsFor(simPort));
    const fs::path out = binDir / "args";
    std::ofstream(binDir / "alarme.csv", std::ios::binary)
        << "art;muster;text;ton;hinweis;vorne;befehl\n"
        << "pocsag;1234567B;brand;;;;" << LW_ARG_RECORDER << " " << out.string()
        << " %TEXT% %CODE%\n";
    startClient();
    ASSERT_TRUE(waitFor([&] { return fs::exists(out); }, 10s)) << diagnosis();
    std::ifstream in(out, std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(args, hostile + '\0' + "1234567" + '\0');
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
}

TEST_F(AlarmRules, ACommandThatDoesNotStartIsWrittenToTheLog) {
    startSimulator("wait 1500\nsend 320:2010-12-13 1 1234567 1 " + test::hexOf("Brand") + "\n");
    writeSettings(settingsFor(simPort));
    std::ofstream(binDir / "alarme.csv", std::ios::binary)
        << "art;muster;text;ton;hinweis;vorne;befehl\n"
        << "pocsag;1234567;;;;;fehlt/programm %TEXT%\n";
    startClient();
    // Windows-1252, as every line of AW.dat.
    const std::string expected = "alarme.csv Zeile 2: Befehl \xBB" +
                                 (binDir / "fehlt/programm").string() + "\xAB startet nicht (";
    ASSERT_TRUE(waitFor([&] { return logBytes().find(expected) != std::string::npos; }, 10s))
        << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
}

}  // namespace
}  // namespace lw::e2e
