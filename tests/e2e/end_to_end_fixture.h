#pragma once
// The real leitwerk against the real leitwerk-sim. Each test gets a scratch folder:
//   bin/   a copy of leitwerk and its telnet.ini (the client reads telnet.ini beside itself)
//   run/   the client's working directory, where AW.dat appears
//   home/  HOME of the client; xdg/ its runtime folder
//   sim/   script, record and sent log of the simulator
// Both programs speak only on 127.0.0.1. Every wait has a deadline, and the processes are
// ended (SIGTERM, then SIGKILL) at the latest when the test ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/temp_dir.h"
#include "child_process.h"
#include "log_lines.h"

namespace lw::e2e {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The timers run 20 times faster: tmrRead 5 ms, tmrOK 10 ms, tmrNeustart 50 ms, and the
// supervision cycle of 600 tmrOK ticks takes 6 s instead of 120 s.
inline constexpr int kTimerDivisor = 20;
inline constexpr auto kCycle = 6s;

inline const std::string kUser = "wache1";
inline const std::string kPassword = "geheim";

// The values of telnet.ini, one per line, as the user would write them.
struct IniValues {
    std::string header = "Leitwerk Telnet-Client";
    std::string ip = "127.0.0.1";
    std::string port;
    std::string user = kUser;
    std::string password = kPassword;  // line 5: used when not empty
    std::string autostart = "1";
    std::string minimized = "0";
    std::string save = "1";
    std::string filters = "111";
    std::string remoteControlId;
};

// The ten lines, CR LF ended, each value padded to 20 columns and followed by a comment.
std::string telnetIni(const IniValues& values);

enum class RunAs { Me, Nobody };

// How a test starts the client.
enum class Face { Window, Headless };
struct ClientStart {
    explicit ClientStart(Face face = Face::Window) : face(face) {}
    Face face;
    RunAs runAs = RunAs::Me;
    // The folder given with --config. Empty: bin/ for the headless client; none for the
    // window, which then reads telnet.ini beside itself.
    fs::path configDir;
    std::vector<std::string> extraArgs;            // behind the timer divisor
    std::vector<std::string> extraEnvironment;     // "NAME=value", behind the usual ones
    std::string stdoutName = "client-stdout.txt";  // in the scratch folder
    std::string stderrName = "client-stderr.txt";
    bool stdoutPipe = false;  // standard output a pipe the test does not read until the end
};

// How a test starts the server: leitwerk-sim or leitwerk-chaos.
enum class ServerKind { Simulator, Chaos };
struct ServerStart {
    ServerStart(ServerKind kind, std::string script) : kind(kind), script(std::move(script)) {}
    ServerKind kind;
    std::string script;      // the simulator runs without one when empty
    std::uint16_t port = 0;  // 0: a free one
    bool exitAfterScript = false;
    std::vector<std::string> extraArgs;
};

// Starts the server with its files in dir: script.txt, a fresh record.txt, stderr.txt and
// sent.txt (simulator) or events.txt (chaos). Sets port to the one it reports; throws when it
// reports none.
std::unique_ptr<ChildProcess> startServerIn(const fs::path& dir, const ServerStart& start,
                                            std::uint16_t& port);

class EndToEndFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server (sim, simPort) with its files in sim/; returns its port.
    std::uint16_t startServer(const ServerStart& start);
    // leitwerk-sim with the script on the port (0: a free one).
    std::uint16_t startSimulator(const std::string& script, std::uint16_t port = 0);
    // leitwerk-chaos in the simulator's place.
    std::uint16_t startChaos(const std::string& script, std::uint16_t port = 0,
                             bool exitAfterScript = false);
    // Ends the server (SIGTERM, then SIGKILL).
    void stopSimulator();
    fs::path chaosEventsPath() const { return simDir / "events.txt"; }

    void writeSettings(const IniValues& values);
    void writeSettingsBytes(const std::string& bytes);
    // Settings that log in to the simulator on port, with autostart, logging and all filters on.
    static IniValues settingsFor(std::uint16_t port);

    // Why the client cannot be run as nobody here (needs root, setpriv, nobody and nogroup),
    // or "" when it can.
    static std::string nobodyUnavailable();

    // The copy of leitwerk in bin/, working in run/, with the timer divisor; the window
    // offscreen. launchClient leaves the process to the caller, startClient makes it client.
    std::unique_ptr<ChildProcess> launchClient(const ClientStart& start);
    void startClient(const ClientStart& start);
    void startClient(RunAs runAs = RunAs::Me);
    // SIGTERM, as at a shutdown; the wait status. SIGKILL when it does not end within grace.
    int endClient(std::chrono::milliseconds grace = 5s);

    LogFile log() const;
    std::string logBytes() const;
    std::vector<std::string> recordLines() const;
    std::string recordBytes() const;
    std::vector<std::string> sentTexts() const;
    std::string clientErrors() const;

    // Waits until the client has written its start line (logging on in its settings).
    bool started();

    // Polls done every 20 ms; false when timeout passes first.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits until AW.dat holds at least n alarm output lines.
    bool waitForAlarmOutput(std::size_t n, std::chrono::milliseconds timeout);
    // Waits until the record holds the lines in this order (others may stand between).
    bool waitForRecord(const std::vector<std::string>& lines, std::chrono::milliseconds timeout);

    // Everything about the run, for failure messages.
    std::string diagnosis() const;

    test::TempDir scratch;
    fs::path binDir, runDir, homeDir, xdgDir, simDir;
    // AW.dat as the client is expected to write it: in run/ unless a test moves it.
    fs::path logPath;
    std::unique_ptr<ChildProcess> sim;
    std::unique_ptr<ChildProcess> client;
    std::uint16_t simPort = 0;
};

// True when the record lines hold wanted in this order, other lines allowed in between.
bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);

}  // namespace lw::e2e
