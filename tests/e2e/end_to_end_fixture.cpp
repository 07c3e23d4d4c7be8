/*
 * Builds a scratch folder per test, starts a server and a client in it as child processes, and
 * lets the test judge them by the files they write. SetUp lays out the folders; a test then
 * usually starts the server first, since its port, read from the first line of its output, goes
 * into the settings the client is started with. The reading methods open the files afresh on each
 * call, and the waiting methods poll them until a condition holds or a deadline passes. TearDown
 * ends both processes before it prints the collected files of a failed test.
 */
#include "end_to_end_fixture.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace lw::e2e {

namespace {

using Clock = std::chrono::steady_clock;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Pads but never cuts: "1" gets 19 blanks before the "//", while a value of 20 or more characters
// is followed by it directly.
std::string padded(const std::string& value, const std::string& comment) {
    std::string line = value;
    if (line.size() < 20) {
        line.resize(20, ' ');
    }
    return line + "//" + comment + "\r\n";
}

std::vector<std::string> environmentFor(const fs::path& home, const fs::path& xdg) {
    return {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "QT_QPA_PLATFORM=offscreen",
            "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + xdg.string()};
}

// Changes the owner of the folder itself, not of anything in it. Needs root, which
// nobodyUnavailable checks beforehand.
void giveToNobody(const fs::path& path) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to nobody");
    }
}

}  // namespace

std::string telnetIni(const IniValues& v) {
    return padded(v.header, "Kopfzeile") + padded(v.ip, "IP-Adr. Server") + padded(v.port, "Port") +
           padded(v.user, "Benutzer") + padded(v.password, "Passwort") +
           padded(v.autostart, "Autostart") + padded(v.minimized, "minimiert") +
           padded(v.save, "AW.dat") + padded(v.filters, "ZVEI/FMS/POCSAG") +
           padded(v.remoteControlId, "FMS-Kennung");
}

void EndToEndFixture::SetUp() {
    binDir = scratch.path() / "bin";
    runDir = scratch.path() / "run";
    homeDir = scratch.path() / "home";
    xdgDir = scratch.path() / "xdg";
    simDir = scratch.path() / "sim";
    for (const fs::path& dir : {binDir, runDir, homeDir, xdgDir, simDir}) {
        fs::create_directory(dir);
    }
    // A client running as nobody must reach its folders.
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    // Mode 0700, as the XDG specification demands of a runtime folder.
    fs::permissions(xdgDir, fs::perms::owner_all);
    fs::copy_file(LW_LEITWERK_PATH, binDir / "leitwerk");
    logPath = runDir / "AW.dat";
}

// The client goes first, so it does not see its server vanish while it is still running. With both
// ended, the files read by diagnosis no longer grow.
void EndToEndFixture::TearDown() {
    client.reset();
    sim.reset();
    if (HasFailure()) {
        std::cerr << diagnosis();
    }
}

std::unique_ptr<ChildProcess> startServerIn(const fs::path& dir, const ServerStart& start,
                                            std::uint16_t& port) {
    const bool chaos = start.kind == ServerKind::Chaos;
    const std::string program = chaos ? LW_CHAOS_PATH : LW_SIM_PATH;
    // Written even when empty, but passed on below only to the chaos server or when it has
    // content.
    writeFile(dir / "script.txt", start.script);
    // The server appends to its record: each run starts a fresh one.
    fs::remove(dir / "record.txt");
    ChildOptions options;
    options.argv = {program,
                    "--port",
                    std::to_string(start.port),
                    "--record",
                    (dir / "record.txt").string(),
                    chaos ? "--events" : "--sent-log",
                    (dir / (chaos ? "events.txt" : "sent.txt")).string()};
    // The simulator without a script only answers; the chaos server needs one.
    if (chaos || !start.script.empty()) {
        options.argv.insert(options.argv.end(), {"--script", (dir / "script.txt").string()});
    }
    if (start.exitAfterScript) {
        options.argv.push_back("--exit-after-script");
    }
    options.argv.insert(options.argv.end(), start.extraArgs.begin(), start.extraArgs.end());
    options.workDir = dir;
    options.environment = {"PATH=/usr/bin:/bin"};
    // Only the record is removed between runs; stderr.txt is opened for appending, so it gathers
    // the output of all servers started in dir. stdoutPath stays empty to get the pipe that
    // readLine needs.
    options.stderrPath = (dir / "stderr.txt").string();
    auto server = std::make_unique<ChildProcess>(options);
    // The port line doubles as the sign that the server is up. On a throw below, the unique_ptr
    // ends the process.
    const auto first = server->readLine(10s);
    if (!first || !first->starts_with("PORT ")) {
        throw std::runtime_error(fs::path(program).filename().string() +
                                 " did not report its port: " + first.value_or(""));
    }
    // Skips the five characters of "PORT ": "PORT 4711" gives 4711.
    port = static_cast<std::uint16_t>(std::stoi(first->substr(5)));
    return server;
}

// The new server is already running when the assignment ends the previous one; call stopSimulator
// first if the old one must be gone before. If the start throws, sim and simPort keep their
// values.
std::uint16_t EndToEndFixture::startServer(const ServerStart& start) {
    sim = startServerIn(simDir, start, simPort);
    return simPort;
}

std::uint16_t EndToEndFixture::startSimulator(const std::string& script, std::uint16_t port) {
    ServerStart start(ServerKind::Simulator, script);
    start.port = port;
    return startServer(start);
}

std::uint16_t EndToEndFixture::startChaos(const std::string& script, std::uint16_t port,
                                          bool exitAfterScript) {
    ServerStart start(ServerKind::Chaos, script);
    start.port = port;
    start.exitAfterScript = exitAfterScript;
    return startServer(start);
}

// simPort is kept, so a test can start the next server on the same port.
void EndToEndFixture::stopSimulator() {
    sim.reset();
}

void EndToEndFixture::writeSettings(const IniValues& values) {
    writeSettingsBytes(telnetIni(values));
}

void EndToEndFixture::writeSettingsBytes(const std::string& bytes) {
    writeFile(binDir / "telnet.ini", bytes);
}

IniValues EndToEndFixture::settingsFor(std::uint16_t port) {
    IniValues values;
    values.port = std::to_string(port);
    return values;
}

// The checks mirror what launchClient uses for RunAs::Nobody: chown, the setpriv path and the two
// names in its arguments.
std::string EndToEndFixture::nobodyUnavailable() {
    if (::geteuid() != 0) {
        return "only root can start the client as nobody";
    }
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
        return "/usr/bin/setpriv is missing";
    }
    if (::getpwnam("nobody") == nullptr || ::getgrnam("nogroup") == nullptr) {
        return "user nobody or group nogroup is missing";
    }
    return {};
}

std::unique_ptr<ChildProcess> EndToEndFixture::launchClient(const ClientStart& start) {
    ChildOptions options;
    const std::string program = (binDir / "leitwerk").string();
    // Only home/ and xdg/ change hands; bin/ and run/ keep their owner. setpriv replaces itself
    // with the client by exec, so the process id and the wait status are the client's own.
    if (start.runAs == RunAs::Nobody) {
        giveToNobody(homeDir);
        giveToNobody(xdgDir);
        options.argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                        program};
    } else {
        options.argv = {program};
    }
    // Must follow the program name: with setpriv in front, everything after that name is handed to
    // the client.
    options.argv.insert(options.argv.end(), {"--timer-divisor", std::to_string(kTimerDivisor)});
    if (start.face == Face::Headless) {
        // As the service starts it: no display, no runtime folder, no session bus.
        const fs::path config = start.configDir.empty() ? binDir : start.configDir;
        options.argv.insert(options.argv.end(), {"--ohne-fenster", "--config", config.string()});
        options.environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + homeDir.string()};
    } else {
        if (!start.configDir.empty()) {
            options.argv.insert(options.argv.end(), {"--config", start.configDir.string()});
        }
        options.environment = environmentFor(homeDir, xdgDir);
    }
    options.argv.insert(options.argv.end(), start.extraArgs.begin(), start.extraArgs.end());
    // Appended, not merged: a second "HOME=" would stand beside the first one.
    options.environment.insert(options.environment.end(), start.extraEnvironment.begin(),
                               start.extraEnvironment.end());
    options.workDir = runDir;
    // An absolute name replaces the scratch folder in the path, so stdoutName "/dev/full" opens
    // that device.
    if (!start.stdoutPipe) {
        options.stdoutPath = (scratch.path() / start.stdoutName).string();
    }
    options.stderrPath = (scratch.path() / start.stderrName).string();
    return std::make_unique<ChildProcess>(options);
}

void EndToEndFixture::startClient(const ClientStart& start) {
    client = launchClient(start);
}

void EndToEndFixture::startClient(RunAs runAs) {
    ClientStart start;
    start.runAs = runAs;
    startClient(start);
}

// Needs a started client. The object stays in place afterwards, so a second call returns the same
// stored status.
int EndToEndFixture::endClient(std::chrono::milliseconds grace) {
    return client->stop(grace);
}

std::string EndToEndFixture::logBytes() const {
    // AW.dat may be made a device by a test (/dev/full reads without end).
    std::error_code ignored;
    // The error_code overload turns a missing file into false instead of an exception, so the log
    // can be polled before the client has created it.
    return fs::is_regular_file(logPath, ignored) ? test::readFile(logPath.string()) : std::string();
}

LogFile EndToEndFixture::log() const {
    return splitCrLf(logBytes());
}

std::string EndToEndFixture::recordBytes() const {
    return test::readFile((simDir / "record.txt").string());
}

std::vector<std::string> EndToEndFixture::recordLines() const {
    return splitCrLf(recordBytes()).lines;
}

// Drops the first word of each line: "a b c" gives "b c". Lines without a blank are left out.
std::vector<std::string> EndToEndFixture::sentTexts() const {
    std::vector<std::string> texts;
    std::istringstream in(test::readFile((simDir / "sent.txt").string()));
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank != std::string::npos) {
            texts.push_back(line.substr(blank + 1));
        }
    }
    return texts;
}

// Reads the default name only; output of a client started with another stderrName does not appear
// here.
std::string EndToEndFixture::clientErrors() const {
    return test::readFile((scratch.path() / "client-stderr.txt").string());
}

// done is asked before the clock, so a zero timeout still gives one check, and the last sleep is
// followed by another check before giving up.
bool EndToEndFixture::waitFor(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// n counts from the start of the file, not from this call: to wait for one more line, pass the
// present count plus one.
bool EndToEndFixture::waitForAlarmOutput(std::size_t n, std::chrono::milliseconds timeout) {
    return waitFor([&] { return alarmOutput(log()).size() >= n; }, timeout);
}

bool EndToEndFixture::waitForRecord(const std::vector<std::string>& lines,
                                    std::chrono::milliseconds timeout) {
    return waitFor([&] { return containsInOrder(recordLines(), lines); }, timeout);
}

std::string EndToEndFixture::diagnosis() const {
    // A text of 3500 characters becomes "..." and its last 3000; one of exactly 3000 stays whole.
    const auto tailOf = [](const std::string& text) {
        return text.size() > 3000 ? "..." + text.substr(text.size() - 3000) : text;
    };
    return "--- AW.dat (end)\n" + tailOf(logBytes()) + "\n--- record (end)\n" +
           tailOf(recordBytes()) + "\n--- client stderr\n" + tailOf(clientErrors()) +
           "\n--- simulator stderr\n" + tailOf(test::readFile((simDir / "stderr.txt").string())) +
           "\n";
}

// One pass, taking the earliest match for each wanted line: A, X, B holds A, B but not B, A. A
// line wanted twice must occur twice, and an empty wanted is always found.
bool containsInOrder(const std::vector<std::string>& lines,
                     const std::vector<std::string>& wanted) {
    std::size_t next = 0;
    for (const std::string& line : lines) {
        if (next < wanted.size() && line == wanted[next]) {
            ++next;
        }
    }
    return next == wanted.size();
}

// The size is tested first because lines[1] exists only from two lines on. Just the second line of
// the file counts, so an earlier client's start line there also satisfies it.
bool EndToEndFixture::started() {
    return waitFor(
        [&] {
            const LogFile aw = log();
            return aw.lines.size() >= 2 && aw.lines[1].starts_with("  Start ");
        },
        10s);
}

}  // namespace lw::e2e
