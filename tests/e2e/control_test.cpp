// leitwerk --status against the real program on its folder, and without one: the command line
// needs no display and touches no file; a second program on the folder does not take the
// socket, and a program killed with SIGKILL does not keep the next one from listening.
#include <csignal>
#include <fstream>
#include <regex>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

// Runs the service and short command-line calls as separate processes that meet through a socket
// in the runtime folder they share. The tests write telnet.ini first, then launch a service and
// poll with statusShows until it answers, because a single call made too early would find nobody
// listening. After that, each call runs one command to its end, and its exit status and output are
// checked, in places against AW.dat as well. The last two tests cover the folder without a
// service, with two of them, and after a SIGKILL.
class ControlE2e : public EndToEndFixture {
  protected:
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
    }

    // The environment the CLI and the service share: their runtime folder holds the socket.
    std::vector<std::string> environment() const {
        // This is the child's whole environment, so a DISPLAY set where the tests run does not
        // reach the command.
        return {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + homeDir.string(),
                "XDG_RUNTIME_DIR=" + xdgDir.string()};
    }

    // The process belongs to the caller, whose pointer ends it at the latest on destruction. The
    // name keeps the output files apart when one test launches several services.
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
        // On a timeout the text "still running" equals no expected exit status, so the caller's
        // check fails instead of the test hanging. The process is stopped only after its output so
        // far has been read.
        Call result{status ? describeWaitStatus(*status) : "still running",
                    test::readFile(options.stdoutPath), test::readFile(options.stderrPath)};
        if (!status) {
            process.stop();
        }
        return result;
    }

    // Polls --status until its output holds wanted.
    bool statusShows(const std::string& wanted, std::chrono::milliseconds timeout) {
        // Each poll starts a new process and may itself block for up to the 30 s that call allows.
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
    // The pid and the port tie the answer to this very service and simulator; only the version and
    // the Infozeile are left open.
    EXPECT_TRUE(std::regex_search(
        status.out,
        std::regex("^Leitwerk Telnet-Client [0-9.]+\nOrdner: " + binDir.string() +
                   "\nProzess: " + std::to_string(client->pid()) +
                   "\nVerbindung: verbunden\nServer: 127.0.0.1:" + std::to_string(simPort) +
                   "\nInfozeile: .+\nOffene Alarme: 0\nSelbsttest: ok\n$")))
        << status.out;
    stopSimulator();
    EXPECT_TRUE(statusShows("Verbindung: getrennt, nächster Versuch folgt", 15s));
    EXPECT_EQ(describeWaitStatus(client->stop()), "exited with 0");
}

// An alarm of a rule with quittieren stays open until the command line acknowledges it by its
// id; the probe alarm goes its way and the command prints its report.
TEST_F(ControlE2e, AcknowledgeByIdAndTheProbeAlarmFromTheCommandLine) {
    // Columns count from art: in the zvei row five empty fields lead to ja under quittieren, in
    // the probe row /bin/true stands under befehl. The file must exist before the service starts.
    std::ofstream(binDir / "alarme.csv") << "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
                                            "zvei;12345;;;;;;ja\n"
                                            "probe;;;;;;/bin/true;\n";
    startSimulator("wait-login\nwait 200\nsend 300:2010-12-13 1 12345 1\n");
    writeSettings(settingsFor(simPort));
    client = launchService("client");
    // The line end belongs to the search text; without it, 10 open alarms would match as well.
    ASSERT_TRUE(statusShows("Offene Alarme: 1\n", 15s)) << diagnosis();
    const std::string listed = call({"--status"}).out;
    // The matches point into listed, so that string has to be a named one that outlives id. An id
    // is 36 characters, 32 hex digits and 4 hyphens; a hit gives size 2, the whole match and the
    // group.
    const std::smatch id = [&] {
        std::smatch m;
        std::regex_search(listed, m, std::regex("\n  ([0-9a-f-]{36})  [0-9.]+ [0-9:]+  12345\n"));
        return m;
    }();
    ASSERT_EQ(id.size(), 2u) << listed;

    // A well-formed id that no alarm has must fail and leave the open alarm alone; the next call
    // still finds one to acknowledge.
    const Call wrong = call({"--quittieren", "0190aaaa-0000-7000-8000-000000000000"});
    EXPECT_EQ(wrong.exit, "exited with 1") << wrong.out << wrong.err;
    const Call acknowledged = call({"--quittieren", id[1].str()});
    EXPECT_EQ(acknowledged.exit, "exited with 0") << acknowledged.err;
    EXPECT_EQ(acknowledged.out, "1 Alarm quittiert\n");
    ASSERT_TRUE(waitFor(
        [&] {
            return std::regex_search(
                logBytes(),
                std::regex(
                    R"(\d\d:\d\d:\d\d - Alarm 12345 quittiert von .+ \(Kommandozeile\) nach \d+ s\r\n)"));
        },
        5s))
        << logBytes();
    EXPECT_NE(call({"--status"}).out.find("Offene Alarme: 0\n"), std::string::npos);

    const Call probe = call({"--probealarm"});
    EXPECT_EQ(probe.exit, "exited with 0") << probe.err;
    // The probe rule fills only befehl, so tone, hint and window are not asked for, and /bin/true
    // counts as the one command that succeeded.
    EXPECT_EQ(
        probe.out,
        "Probealarm: Ton nicht verlangt, Hinweis nicht verlangt, Fenster nicht verlangt, MQTT "
        "nicht eingerichtet, Befehle 1 ok\n");
    const std::string aw = logBytes();
    // AW.dat is Windows-1252, where ö is the single byte F6. The raw string passes the escape on
    // for the regex to decode.
    EXPECT_TRUE(std::regex_search(
        aw, std::regex(R"( - Probealarm ausgel\xF6st von .+ \(Kommandozeile\)\r\n)")))
        << aw;
    EXPECT_NE(aw.find(" - Probealarm: Ton nicht verlangt"), std::string::npos)
        << "the report in AW.dat";
    EXPECT_EQ(describeWaitStatus(client->stop()), "exited with 0");
}

TEST_F(ControlE2e, WithoutARunningProgramEndsWithFourAndTouchesNothing) {
    // With settings in place, exit status 4 can only come from the absent service. They are
    // written before the file names are gathered, so telnet.ini is in both lists.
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
    // No simulator runs here: the service has to answer --status even without a connection.
    writeSettings(settingsFor(1));
    std::unique_ptr<ChildProcess> first = launchService("first");
    // The pid tells which process answers; the line end keeps 123 from matching 1234.
    const std::string firstPid = "Prozess: " + std::to_string(first->pid()) + "\n";
    ASSERT_TRUE(statusShows(firstPid, 15s)) << diagnosis();

    const std::unique_ptr<ChildProcess> second = launchService("second");
    const std::optional<int> ended = second->waitForExit(15s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(describeWaitStatus(*ended), "exited with 3");
    EXPECT_NE(call({"--status"}).out.find(firstPid), std::string::npos) << "still the first";

    // SIGKILL cannot be caught, so the service gets no chance to remove its socket. Waiting for
    // its end makes sure the next call meets only the leftover.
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
