// The history of a real run: the client receives from the simulator, loses the server and gets
// it back, ends; leitwerk --verlauf then finds every alarm it showed, in order, with its text.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

class HistoryFlow : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
    }

    // leitwerk --verlauf with args, as the service's folder is given; its standard output.
    std::string verlauf(const std::vector<std::string>& args) {
        ClientStart start(Face::Headless);
        start.extraArgs = {"--verlauf"};
        start.extraArgs.insert(start.extraArgs.end(), args.begin(), args.end());
        // Output files of their own: they are appended to.
        const std::string name = "verlauf-" + std::to_string(++m_runs);
        start.stdoutName = name + "-stdout.txt";
        start.stderrName = name + "-stderr.txt";
        auto run = launchClient(start);
        const auto status = run->waitForExit(10s);
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << test::readFile((scratch.path() / start.stderrName).string());
        return test::readFile((scratch.path() / start.stdoutName).string());
    }

  private:
    int m_runs = 0;
};

TEST_F(HistoryFlow, EveryAlarmOfARunIsFoundAgainAfterItsEnd) {
    const std::vector<std::string> before = {
        "300:2010-12-13 2 23456 1",
        "320:2010-12-13 2 7654321 3 " + hexOf("Gr\xFC\xDF"
                                              "e aus der Wache"),
    };
    const std::vector<std::string> after = {"310:2010-12-13 1 65421234 3   0 0 " +
                                            hexOf("Einsatz #4711")};
    startSimulator(pacedScript(before) + "close\nwait-login\n" + pacedScript(after));
    writeSettings(settingsFor(simPort));
    startClient(ClientStart(Face::Headless));
    ASSERT_TRUE(waitForAlarmOutput(expectedOutput(concat(before, after)).size(), kCycle + 10s))
        << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const std::string csv = verlauf({"--format", "csv"});
    const std::vector<std::string> expected = {
        "\xEF\xBB\xBFid;zeit;art;kennung;name;status;text",
        "zvei;23456",
        "pocsag;7654321",
        "Grüße aus der Wache",
        "fms;65421234",
        "Einsatz #4711",
    };
    std::size_t at = 0;
    for (const std::string& part : expected) {
        const std::size_t found = csv.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << csv;
        at = found + part.size();
    }
    const std::string fms = verlauf({"--art", "fms", "--format", "csv"});
    EXPECT_EQ(fms.find(";zvei;"), std::string::npos) << fms;
    EXPECT_NE(fms.find(";fms;65421234;"), std::string::npos) << fms;
    const std::string words = verlauf({"--suche", "WACHE", "--format", "json"});
    EXPECT_NE(words.find("7654321"), std::string::npos) << words;
}

}  // namespace
}  // namespace lw::e2e
