// leitwerk --status against the real program on its folder, and without one: the command line
// needs no display and touches no file; a second program on the folder does not take the
// socket, and a program killed with SIGKILL does not keep the next one from listening.
#include <csignal>
#include <regex>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

class ControlE2e : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
    }

    // The environment the CLI and the service share: their runtime folder holds the socket.
    std::vector<std::string> environment() const {
        return {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + homeDir.string(),
                "XDG_RUNTIME_DIR=" + xdgDir.string()};
    }

    std::unique_ptr<ChildProcess> launchService(const std::string& name) {
        ClientStart start(Face::Headless);
        start.extraEnvironment = {"XDG_RUNTIME_DIR=" + xdgDir.string()};
        start.stdoutName = name + ".out";
        start.stderrName = name + ".err";
        return launchClient(start);
    }

    struct Call {
        std::string exit;
        std::string out;
        std::string err;
    };
    // leitwerk --config bin/ with the arguments, without a display; bounded.
    Call call(const std::vector<std::string>& args) {
        ChildOptions options;
        options.argv = {LW_LEITWERK_PATH, "--config", binDir.string()};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.workDir = runDir;
        options.environment = environment();
        // Files of their own: the child appends.
        const std::string name = "call" + std::to_string(++m_calls);
        options.stdoutPath = (scratch.path() / (name + ".out")).string();
        options.stderrPath = (scratch.path() / (name + ".err")).string();
        ChildProcess process(options);
        const std::optional<int> status = process.waitForExit(30s);
        Call result{status ? describeWaitStatus(*status) : "still running",
                    test::readFile(options.stdoutPath), test::readFile(options.stderrPath)};
        if (!status) {
            process.stop();
        }
        return result;
    }

    // Polls --status until its output holds wanted.
    bool statusShows(const std::string& wanted, std::chrono::milliseconds timeout) {
        return waitFor([&] { return call({"--status"}).out.find(wanted) != std::string::npos; },
                       timeout);
    }

  private:
    int m_calls = 0;
};

TEST_F(ControlE2e, StatusShowsThePhaseOfTheRunningProgram) {
    startSimulator("");
    writeSettings(settingsFor(simPort));
    client = launchService("client");
    ASSERT_TRUE(statusShows("Verbindung: verbunden", 15s)) << diagnosis();
    const Call status = call({"--status"});
    EXPECT_EQ(status.exit, "exited with 0") << status.err;
    EXPECT_TRUE(std::regex_search(
        status.out, std::regex("^Leitwerk Telnet-Client [0-9.]+\nOrdner: " + binDir.string() +
                               "\nProzess: " + std::to_string(client->pid()) +
                               "\nVerbindung: verbunden\nInfozeile: .+\n$")))
        << status.out;
    // Quittieren and the probe alarm are answered, if only with "nicht verfügbar" for now.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--quittieren", "alle"},
                                                 std::vector<std::string>{"--probealarm"}}) {
        const Call answered = call(args);
        EXPECT_NE(answered.exit, "exited with 4") << args.front() << ": " << answered.err;
        EXPECT_FALSE(answered.out.empty()) << args.front();
    }
    stopSimulator();
    EXPECT_TRUE(statusShows("Verbindung: getrennt, nächster Versuch folgt", 15s));
    EXPECT_EQ(describeWaitStatus(client->stop()), "exited with 0");
}

TEST_F(ControlE2e, WithoutARunningProgramEndsWithFourAndTouchesNothing) {
    writeSettings(settingsFor(1));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(binDir)) {
        files.push_back(entry.path().filename().string());
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--status"}, std::vector<std::string>{"--quittieren", "alle"},
          std::vector<std::string>{"--probealarm"}}) {
        SCOPED_TRACE(args.front());
        const Call c = call(args);
        EXPECT_EQ(c.exit, "exited with 4");
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(c.err, "leitwerk: Leitwerk läuft nicht für " + binDir.string() + "\n");
    }
    std::vector<std::string> after;
    for (const auto& entry : fs::directory_iterator(binDir)) {
        after.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(after, files) << "no lock, no AW.dat, no verlauf.db";
    EXPECT_TRUE(fs::is_empty(xdgDir));
}

TEST_F(ControlE2e, ASecondProgramDoesNotTakeTheSocketAndAKilledOnesIsTakenOver) {
    writeSettings(settingsFor(1));
    std::unique_ptr<ChildProcess> first = launchService("first");
    const std::string firstPid = "Prozess: " + std::to_string(first->pid()) + "\n";
    ASSERT_TRUE(statusShows(firstPid, 15s)) << diagnosis();

    const std::unique_ptr<ChildProcess> second = launchService("second");
    const std::optional<int> ended = second->waitForExit(15s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(describeWaitStatus(*ended), "exited with 3");
    EXPECT_NE(call({"--status"}).out.find(firstPid), std::string::npos) << "still the first";

    first->signal(SIGKILL);
    ASSERT_TRUE(first->waitForExit(5s));
    const Call gone = call({"--status"});
    EXPECT_EQ(gone.exit, "exited with 4") << "its socket is left, nobody behind it";
    const std::unique_ptr<ChildProcess> next = launchService("next");
    EXPECT_TRUE(statusShows("Prozess: " + std::to_string(next->pid()) + "\n", 15s))
        << test::readFile((scratch.path() / "next.err").string());
    EXPECT_EQ(describeWaitStatus(next->stop()), "exited with 0");
}

}  // namespace
}  // namespace lw::e2e
