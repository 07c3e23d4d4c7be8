// leitwerk-latency: how long an alarm takes from the server's send to its line in AW.dat.
// Runs the real client (offscreen, default timers) against leitwerk-sim in a scratch folder,
// plays ZVEI alarms with unique codes at random gaps and matches the simulator's send times
// with the times the lines appear in the log. Usage: bench/README.md.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_run.h"

namespace fs = std::filesystem;

namespace {

using lw::bench::fail;
using lw::bench::kGoalsMissed;

constexpr const char* kUsage =
    "usage: leitwerk-latency [--count N] [--seed S] [--min-gap MS] [--max-gap MS]\n"
    "                        [--settle MS] [--bin-dir DIR] [--keep] [--flood]\n"
    "                        [--web-clients N]\n"
    "--web-clients: the client's web server on, with N live clients (leitwerk-web-bench\n"
    "    --hold) connected throughout the run\n"
    "Plays N ZVEI alarms (default 500) at random gaps (50..250 ms) from leitwerk-sim to a\n"
    "real leitwerk and prints the time from each send to its line in AW.dat.\n"
    "--flood: N mixed ZVEI/FMS/POCSAG alarms (default 20000) without gaps; prints the alarm\n"
    "lines per second into AW.dat and whether each arrived once and in order.\n";

// The gaps are inclusive bounds in milliseconds. With --flood the three figures count, minGap and
// maxGap take other defaults, see parseOptions().
struct Options : lw::bench::BenchOptions {
    int count = 500;
    unsigned seed = 20101213;
    int minGap = 50;
    int maxGap = 250;
    int settle = 4000;  // after the login, until the connection sequence has finished
    bool flood = false;
    int webClients = 0;
};

// Goals for the figures, in milliseconds: reception is driven by the socket, so an alarm
// waits for no timer tick.
constexpr double kGoalMedian = 5.0;
constexpr double kGoalP99 = 20.0;
// An alarm is late only above this value; one at exactly 100.0 ms still meets the goal.
constexpr double kGoalMax = 100.0;
// Alarm lines per second into AW.dat in a flood.
constexpr double kGoalFloodRate = 10000.0;
// Every 120 s the client stops reading for its connection test (tmrOK ticks 599 and 600).
constexpr double kSupervisionSeconds = 119.0;

// Wall clock in microseconds. The simulator's send times are subtracted from these values, so both
// processes must count on the same clock and in the same unit.
long long realtimeMicros() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000LL + ts.tv_nsec / 1000;
}

// Reads errno at the call, so nothing that may set errno should come between the failed call and
// this.
std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The cast loses nothing, since numberOption() has already held the value between two int bounds.
int intValue(const char* text, int low, int high, const char* option) {
    return static_cast<int>(lw::bench::numberOption(text, low, high, option));
}

Options parseOptions(int argc, char** argv) {
    Options o;
    const auto flag = [&o](std::string_view option) {
        if (option != "--flood") {
            return false;
        }
        // Takes effect when the option is read: a --count read after --flood replaces the 20000,
        // one read before it is overwritten. The same goes for the gaps.
        o.flood = true;
        o.count = 20000;
        o.minGap = o.maxGap = 0;
        return true;
    };
    const auto value = [&o](std::string_view option, const char* text) {
        if (option == "--count") {
            // 80000 keeps every number within its width: the last flood alarm has i = 79999, which
            // gives the ZVEI code 89999, still five digits. The 90000 shuffled codes of
            // makeAlarms() suffice as well.
            o.count = intValue(text, 1, 80000, "--count");
        } else if (option == "--seed") {
            o.seed = static_cast<unsigned>(intValue(text, 0, 2147483647, "--seed"));
        } else if (option == "--min-gap") {
            o.minGap = intValue(text, 0, 60000, "--min-gap");
        } else if (option == "--max-gap") {
            o.maxGap = intValue(text, 0, 60000, "--max-gap");
        } else if (option == "--settle") {
            o.settle = intValue(text, 0, 60000, "--settle");
        } else if (option == "--web-clients") {
            o.webClients = intValue(text, 0, 200, "--web-clients");
        } else {
            return false;
        }
        return true;
    };
    lw::bench::readBenchOptions(argc, argv, kUsage, o, flag, value);
    // uniform_int_distribution in scriptFor() requires its lower bound not to exceed the upper
    // one.
    if (o.minGap > o.maxGap) {
        fail("--min-gap is larger than --max-gap");
    }
    return o;
}

// A child process that is ended (SIGTERM, then SIGKILL) when it is not waited for otherwise.
class ChildProcess {
  public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Covers the runs that end by an exception: a failure in run() unwinds through here, so no
    // child is left running.
    ~ChildProcess() { stop(std::chrono::seconds(3)); }

    // Starts argv[0] in dir with extra environment entries; its stdout goes to a pipe when
    // pipeStdout is set, else with stderr to logFile.
    void start(const std::vector<std::string>& argv, const fs::path& dir,
               const std::vector<std::string>& env, const fs::path& logFile, bool pipeStdout) {
        int out[2] = {-1, -1};
        // Close-on-exec keeps both pipe ends out of children started later. The copy that dup2
        // makes on the child's standard output does not inherit the flag and so survives the exec.
        if (pipeStdout && ::pipe2(out, O_CLOEXEC) != 0) {
            fail(errnoText("pipe"));
        }
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log < 0) {
            fail(errnoText("cannot open " + logFile.string()));
        }
        // Only pointers are collected, here and in envp; the strings of argv and env must stay
        // unchanged until the fork.
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        // Built before the fork: the child may only make async-signal-safe calls.
        std::vector<char*> envp;
        // Our entries come before the inherited ones, because getenv takes the first match:
        // QT_QPA_PLATFORM=offscreen wins over a value already set in the caller's environment.
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        for (char** e = environ; *e != nullptr; ++e) {
            envp.push_back(*e);
        }
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid < 0) {
            fail(errnoText("fork"));
        }
        if (m_pid == 0) {
            ::dup2(pipeStdout ? out[1] : log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            // execve returns only when it failed. Then, as after a failed chdir, the child ends
            // with 127, by _exit so that output buffers copied from the parent are not written a
            // second time. start() itself does not notice this; running() reports the ended child
            // later.
            if (::chdir(dir.c_str()) == 0) {
                ::execve(args[0], args.data(), envp.data());
            }
            ::_exit(127);
        }
        ::close(log);
        // The parent must give up its write end, or readLine() would never see the end of file
        // when the child dies and would sit out its whole limit.
        if (pipeStdout) {
            ::close(out[1]);
            m_stdout = out[0];
        }
    }

    // The first line on stdout, waiting at most `limit`.
    std::string readLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // The limit holds for the whole line, not for each byte: the time left is worked out anew
        // in every round.
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_stdout, POLLIN, 0};
            // poll returns 0 on a timeout and a negative value on an error; both end the run here.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                fail("no line on the standard output of the simulator");
            }
            // One byte at a time, so that nothing behind the line break is taken out of the pipe.
            char c = 0;
            if (::read(m_stdout, &c, 1) != 1) {
                fail("the simulator ended before it printed its port");
            }
            line += c;
        }
        // Drops the line break that ended the loop; it is the last character, as reading stopped
        // right there.
        line.pop_back();
        return line;
    }

    // Also collects the exit status of an ended child. waitpid gives 0 while the child lives and
    // its pid once it has ended; m_pid is then reset so that no later call signals or waits for a
    // number the system may have handed out again.
    bool running() {
        if (m_pid <= 0) {
            return false;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_status = status;
            return false;
        }
        return true;
    }

    // SIGTERM, then SIGKILL when it has not ended within `grace`.
    void stop(std::chrono::milliseconds grace) {
        // Comes before the check below, so the pipe is closed even when the child has already
        // ended by itself.
        if (m_stdout >= 0) {
            ::close(m_stdout);
            m_stdout = -1;
        }
        // Also the way out for a process that was never started, such as the web clients of a run
        // without them.
        if (!running()) {
            return;
        }
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // SIGKILL cannot be caught or ignored, so the waitpid after it may block without a limit
        // of its own.
        if (running()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
            m_pid = -1;
        }
    }

    int status() const { return m_status; }

  private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_status = 0;
};

struct Alarm {
    int code = 0;      // ZVEI code, 0 for the other kinds
    std::string key;   // names the alarm in the log: its code, identifier or address
    std::string line;  // as sent, without CR LF
};

// Draws from random before scriptFor() does. Changing the order or number of draws changes codes
// and gaps for a given seed.
std::vector<Alarm> makeAlarms(const Options& o, std::mt19937& random) {
    // Unique five-digit codes in random order, so a line in the log names its alarm.
    std::vector<int> codes(90000);
    // Fills in 10000 to 99999, all the five-digit numbers without a leading zero.
    std::iota(codes.begin(), codes.end(), 10000);
    std::shuffle(codes.begin(), codes.end(), random);
    std::uniform_int_distribution<int> channel(1, 4);
    std::uniform_int_distribution<int> type(0, 4);
    std::vector<Alarm> alarms;
    char buffer[64];
    for (int i = 0; i < o.count; ++i) {
        const int code = codes[static_cast<std::size_t>(i)];
        // The columns matter: readSentLog() takes the code from offset 17, which holds as long as
        // the channel is a single digit.
        std::snprintf(buffer, sizeof buffer, "300:2010-12-13 %d %05d %d", channel(random), code,
                      type(random));
        alarms.push_back({code, "Z" + std::to_string(code), buffer});
    }
    return alarms;
}

// ZVEI, FMS and POCSAG in turn, each with a number of its own: the identifier "62" + six
// digits, the address 1000000 + i; FMS and POCSAG carry a short text.
std::vector<Alarm> makeFloodAlarms(const Options& o) {
    // code stays 0 here for the ZVEI alarms too, since floodVerdict() compares keys and does not
    // look at codes.
    std::vector<Alarm> alarms;
    char buffer[128];
    for (int i = 0; i < o.count; ++i) {
        switch (i % 3) {
            case 0:
                std::snprintf(buffer, sizeof buffer, "300:2010-12-13 1 %05d 1", 10000 + i);
                alarms.push_back({0, "Z" + std::to_string(10000 + i), buffer});
                break;
            case 1:
                std::snprintf(buffer, sizeof buffer,
                              "310:2010-12-13 1 62%06d 3   0 0 45696E7361747A", i);
                // The six digits start at offset 19, behind the 15 characters up to the date's
                // blank, the channel, a blank and "62". For i = 4 they are 000004 and the key is
                // F62000004.
                alarms.push_back({0, "F62" + std::string(buffer + 19, 6), buffer});
                break;
            default:
                std::snprintf(buffer, sizeof buffer,
                              "320:2010-12-13 1 %07d 3 4272616E6420696E2048616C6C652033",
                              1000000 + i);
                // The address has seven digits, as keyOfLogLine() expects: i = 2 gives the key
                // P1000002.
                alarms.push_back({0, "P" + std::to_string(1000000 + i), buffer});
                break;
        }
    }
    return alarms;
}

std::string scriptFor(const std::vector<Alarm>& alarms, const Options& o, std::mt19937& random) {
    std::uniform_int_distribution<int> gap(o.minGap, o.maxGap);
    // The leading wait holds back the first alarm until the client's connection sequence is
    // through, which would otherwise add to the first latencies.
    std::string script = "# generated by leitwerk-latency\nwait " + std::to_string(o.settle) + "\n";
    for (const Alarm& a : alarms) {
        script += "send " + a.line + "\n";
        // With a largest gap of 0 no wait lines are written at all, so the simulator gets one send
        // straight after another.
        if (o.maxGap > 0) {
            script += "wait " + std::to_string(gap(random)) + "\n";
        }
    }
    return script;
}

// The code of a ZVEI alarm's first output line "SKc: 12-345 ...", if it is one.
std::optional<int> codeOfLogLine(std::string_view line) {
    // Offsets in "SK1: 12-345": the digits are at 5, 6, 8, 9 and 10, the hyphen at 7. The size is
    // tested first, which makes the accesses to single characters below valid. The channel at
    // offset 2 is not checked.
    if (line.size() < 11 || line.substr(0, 2) != "SK" || line.substr(3, 2) != ": " ||
        line[7] != '-') {
        return std::nullopt;
    }
    int code = 0;
    for (const std::size_t i : {5, 6, 8, 9, 10}) {
        if (line[i] < '0' || line[i] > '9') {
            return std::nullopt;
        }
        // Builds the number digit by digit, passing over the hyphen: 12-345 becomes 12345.
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

// The key of an alarm's line that names it: "SKc: 12-345" (ZVEI), "SKc: 6 2 PP VVVV"
// (FMS status line), "SKc: Adr. 1234567/" (POCSAG address line).
std::optional<std::string> keyOfLogLine(std::string_view line) {
    // ZVEI comes first because its line may be as short as 11 characters, which the length test
    // below would turn away.
    if (const auto code = codeOfLogLine(line)) {
        return "Z" + std::to_string(*code);
    }
    if (line.size() < 20 || line.substr(0, 2) != "SK" || line.substr(3, 2) != ": ") {
        return std::nullopt;
    }
    // The seven address digits take offsets 10 to 16, so the slash behind them is at 17.
    if (line.substr(5, 5) == "Adr. " && line[17] == '/') {
        return "P" + std::string(line.substr(10, 7));
    }
    // The blanks at 6, 8, 11 and 16 mark the FMS form. "SK1: 6 2 00 0004 " is joined from its four
    // groups to F62000004, the key makeFloodAlarms() gave that alarm.
    if (line[6] == ' ' && line[8] == ' ' && line[11] == ' ' && line[16] == ' ') {
        return "F" + std::string(line.substr(5, 1)) + std::string(line.substr(7, 1)) +
               std::string(line.substr(9, 2)) + std::string(line.substr(12, 4));
    }
    return std::nullopt;
}

// Follows AW.dat through inotify and notes the time each ZVEI line shows up.
class LogWatcher {
  public:
    // Watches the folder rather than the file, because AW.dat need not exist yet. Changes to other
    // files in the folder wake the watcher too; it then simply finds nothing new to read.
    explicit LogWatcher(const fs::path& dir) : m_path(dir / "AW.dat") {
        // Non-blocking, so that the loop in poll() which empties the queue ends when no event is
        // left.
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_inotify < 0 ||
            ::inotify_add_watch(m_inotify, dir.c_str(), IN_CREATE | IN_MODIFY) < 0) {
            fail(errnoText("inotify"));
        }
    }
    ~LogWatcher() {
        if (m_file >= 0) {
            ::close(m_file);
        }
        ::close(m_inotify);
    }

    // Waits up to `limit` for a change, then reads what is new.
    void poll(std::chrono::milliseconds limit) {
        pollfd p{m_inotify, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) > 0) {
            alignas(inotify_event) char events[4096];
            // The events serve only as a wake-up and their content is dropped. They are cleared
            // before the file is read: a write in between raises a new event and costs at most one
            // empty read, whereas clearing afterwards could swallow the notice of lines not yet
            // read.
            while (::read(m_inotify, events, sizeof events) > 0) {
            }
        }
        // Runs after a timeout as well, so a call with limit 0 still fetches whatever the file
        // holds.
        readNew();
    }

    const std::map<int, long long>& seen() const { return m_seen; }
    int duplicates() const { return m_duplicates; }
    // The keys of every alarm line in log order, and when the last one was read.
    const std::vector<std::string>& keys() const { return m_keys; }
    long long lastKeyAt() const { return m_lastKeyAt; }
    // When the client's start line, written once its window is shown, was read; 0 before.
    long long startLineAt() const { return m_startLineAt; }

  private:
    void readNew() {
        // Opened once and kept open; the descriptor's own offset remembers how far the log has
        // been read. While the file is missing, each poll tries again.
        if (m_file < 0) {
            m_file = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
            if (m_file < 0) {
                return;
            }
        }
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(m_file, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            // One time for all lines of a block, taken after the read. The latency therefore
            // includes the watcher's own wake-up and is never shorter than the real one by this
            // step.
            const long long now = realtimeMicros();
            m_pending.append(buffer, static_cast<std::size_t>(n));
            std::size_t end = 0;
            // A line whose CR LF has not arrived yet stays in m_pending and is completed by a
            // later read.
            while ((end = m_pending.find("\r\n")) != std::string::npos) {
                // A view into m_pending, valid only until the erase below; what is kept of the
                // line is copied out before.
                const std::string_view line = std::string_view(m_pending).substr(0, end);
                if (const auto code = codeOfLogLine(line)) {
                    // emplace leaves an existing entry alone, so the first appearance counts for
                    // the latency and a repeat only raises the counter.
                    if (!m_seen.emplace(*code, now).second) {
                        ++m_duplicates;
                    }
                }
                if (m_startLineAt == 0 && line.starts_with("  Start ")) {
                    m_startLineAt = now;
                }
                // A ZVEI line is recorded here as well as in m_seen; the keys keep repeats and
                // order, which the map cannot.
                if (auto key = keyOfLogLine(line)) {
                    m_keys.push_back(std::move(*key));
                    m_lastKeyAt = now;
                }
                m_pending.erase(0, end + 2);
            }
        }
    }

    fs::path m_path;
    int m_inotify = -1;
    int m_file = -1;
    std::string m_pending;
    // Time of first appearance in microseconds, by ZVEI code.
    std::map<int, long long> m_seen;
    int m_duplicates = 0;
    std::vector<std::string> m_keys;
    long long m_lastKeyAt = 0;
    long long m_startLineAt = 0;
};

// Send times from the simulator's sent log, by code.
std::map<int, long long> readSentLog(const fs::path& path) {
    std::map<int, long long> sent;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) {
            continue;
        }
        const std::string source = line.substr(blank + 1);
        if (source.size() < 22 || source.compare(0, 4, "300:") != 0) {
            continue;
        }
        // A code sent twice would keep its last time; makeAlarms() rules that out by using each
        // code once.
        sent[std::stoi(source.substr(17, 5))] = std::stoll(line.substr(0, blank));
    }
    return sent;
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The time of the first line the simulator sent, in microseconds.
long long firstSendTime(const fs::path& sentLog) {
    std::ifstream in(sentLog);
    std::string line;
    // Without a first send there is no start for the flood's duration, so the run fails instead of
    // printing a rate.
    if (!std::getline(in, line) || line.find(' ') == std::string::npos) {
        fail("the simulator's sent log is empty");
    }
    return std::stoll(line.substr(0, line.find(' ')));
}

int floodVerdict(const std::vector<Alarm>& alarms, const LogWatcher& watcher,
                 const fs::path& sentLog) {
    std::vector<std::string> expected;
    for (const Alarm& a : alarms) {
        expected.push_back(a.key);
    }
    const std::vector<std::string>& got = watcher.keys();
    // Equality of the whole sequences covers everything at once: a missing, repeated or swapped
    // alarm makes them differ.
    const bool exact = got == expected;
    std::size_t same = 0;
    // Counts the common beginning, which shows where the order first broke: with alarms 1 2 3 4
    // sent and 1 2 4 in the log it is 2.
    while (same < got.size() && same < expected.size() && got[same] == expected[same]) {
        ++same;
    }
    const double seconds = static_cast<double>(watcher.lastKeyAt() - firstSendTime(sentLog)) / 1e6;
    // 20000 lines within 1.6 s make 12500 per second, which meets the goal of 10000.
    const double rate = static_cast<double>(got.size()) / seconds;
    std::printf(
        "flood: %zu alarms sent, %zu alarm lines in the log, first %zu in order; "
        "%.2f s from the first send to the last line: %.0f alarm lines/s\n",
        expected.size(), got.size(), same, seconds, rate);
    std::printf("goals: at least %.0f alarm lines/s %s; each once and in order %s\n",
                kGoalFloodRate, verdict(rate >= kGoalFloodRate), verdict(exact));
    return rate >= kGoalFloodRate && exact ? 0 : kGoalsMissed;
}

// A loopback port nobody listens on just now.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, which lets the system choose one; getsockname then tells
    // which.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail(errnoText("no free port"));
    }
    // Must be closed again before the client can listen on that port itself.
    close(fd);
    return ntohs(address.sin_port);
}

int run(const Options& o) {
    const fs::path client = o.binDir / "leitwerk";
    const fs::path simulator = o.binDir / "leitwerk-sim";
    for (const fs::path& p : {client, simulator}) {
        if (!fs::exists(p)) {
            fail(p.string() + " not found; build the targets leitwerk and leitwerk-sim first");
        }
    }
    // Declared before the watcher and the child processes, so it is destroyed after them: the
    // folder goes only when nobody works in it any more.
    const lw::bench::ScratchFolder scratch("leitwerk-latency", o.keep);
    const fs::path& dir = scratch.path();

    // One generator serves codes and gaps, so a seed repeats the entire script.
    std::mt19937 random(o.seed);
    const std::vector<Alarm> alarms = o.flood ? makeFloodAlarms(o) : makeAlarms(o, random);
    lw::bench::writeFile(dir / "alarms.txt", scriptFor(alarms, o, random));
    // The client takes telnet.ini from the folder of its program file, so it runs from a copy.
    fs::copy_file(client, dir / "leitwerk");

    // The mean gap times the count, plus the settling time and 3 s for starting up. With the
    // defaults: 4000 + 500 * 150 = 79000 ms, so 82 s in all.
    const double expectedSeconds =
        (o.settle + o.count * (o.minGap + o.maxGap) / 2.0) / 1000.0 + 3.0;
    std::printf("leitwerk-latency: %d %s alarms, gaps %d..%d ms, seed %u, about %.0f s\n", o.count,
                o.flood ? "mixed" : "ZVEI", o.minGap, o.maxGap, o.seed, expectedSeconds);
    if (expectedSeconds > kSupervisionSeconds) {
        std::printf(
            "note: the run is longer than the client's 120 s connection test, which stops "
            "reading for about 200 ms; alarms in that window come late\n");
    }
    // Shows the estimate before the long wait, even when the output goes to a file or pipe and is
    // buffered.
    std::fflush(stdout);

    // The simulator has to run before the client: it picks its own port (0) and prints it, and
    // telnet.ini needs that number.
    ChildProcess sim;
    sim.start({simulator.string(), "--port", "0", "--script", (dir / "alarms.txt").string(),
               "--sent-log", (dir / "sent.log").string(), "--exit-after-script"},
              dir, {}, dir / "sim.log", true);
    const std::string portLine = sim.readLine(std::chrono::seconds(10));
    if (portLine.rfind("PORT ", 0) != 0) {
        fail("unexpected first line of the simulator: " + portLine);
    }
    const int port = std::stoi(portLine.substr(5));
    lw::bench::writeFile(dir / "telnet.ini", lw::bench::telnetIni("Leitwerk-Latenz", port));

    int webPort = 0;
    if (o.webClients > 0) {
        webPort = freePort();
        lw::bench::writeFile(dir / "leitwerk.ini",
                             "[Web]\r\nPort=" + std::to_string(webPort) + "\r\n");
    }

    // Set up before the client starts, so that the creation of AW.dat and its first lines are
    // noticed as they happen.
    LogWatcher watcher(dir);
    ChildProcess leitwerk;
    const long long spawnedAt = realtimeMicros();
    leitwerk.start({(dir / "leitwerk").string()}, dir, {"QT_QPA_PLATFORM=offscreen"},
                   dir / "leitwerk.log", false);
    ChildProcess webClients;
    if (o.webClients > 0) {
        webClients.start({(o.binDir / "leitwerk-web-bench").string(), "--hold",
                          std::to_string(webPort), "--clients", std::to_string(o.webClients)},
                         dir, {}, dir / "web-clients.log", false);
        std::printf("%d live clients on the web server at port %d\n", o.webClients, webPort);
    }

    // Until every alarm is in the log, or the simulator has ended some time ago.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(expectedSeconds * 1000)) +
                          std::chrono::seconds(60);
    // When the loop below first found the simulator gone; empty while it runs.
    std::optional<std::chrono::steady_clock::time_point> simEnded;
    // The client may still be working through what the simulator sent when it ended: wait
    // until the log has stopped growing for two seconds.
    std::size_t lastCount = 0;
    auto lastGrowth = std::chrono::steady_clock::now();
    // A flood counts every alarm line, repeats included, and leaves correctness to floodVerdict();
    // otherwise distinct ZVEI codes count, so a repeat cannot stand in for a missing alarm.
    const auto done = [&] {
        return o.flood ? watcher.keys().size() >= alarms.size()
                       : static_cast<int>(watcher.seen().size()) >= o.count;
    };
    while (!done()) {
        // Returns after 200 ms even when the log is silent, so that the two processes and the
        // deadline are still looked at.
        watcher.poll(std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        if (!simEnded && !sim.running()) {
            simEnded = now;
        }
        if (!leitwerk.running()) {
            std::printf("the client ended early; see %s\n", (dir / "leitwerk.log").c_str());
            break;
        }
        // A ZVEI line may add to both figures; that does no harm, as only a change of the sum
        // matters.
        const std::size_t count = watcher.keys().size() + watcher.seen().size();
        if (count != lastCount) {
            lastCount = count;
            lastGrowth = now;
        }
        // Both waits are needed. The first gives the client time after the last send, the second
        // lets it finish a backlog that it is still writing. The deadline, 60 s beyond the
        // estimate, ends a run in which the simulator never finishes.
        if ((simEnded && now - *simEnded > std::chrono::seconds(2) &&
             now - lastGrowth > std::chrono::seconds(2)) ||
            now > deadline) {
            break;
        }
    }
    leitwerk.stop(std::chrono::seconds(5));
    sim.stop(std::chrono::seconds(3));
    webClients.stop(std::chrono::seconds(3));
    // Read only after the clients were stopped, so that lines they write on ending are included.
    if (o.webClients > 0) {
        std::ifstream log(dir / "web-clients.log");
        for (std::string line; std::getline(log, line);) {
            std::printf("live clients: %s\n", line.c_str());
        }
    }
    // Picks up what the client wrote between the last poll and its end, before anything is
    // evaluated.
    watcher.poll(std::chrono::milliseconds(0));

    if (watcher.startLineAt() != 0) {
        std::printf(
            "start: %.1f ms from the start of the client to its start line (window "
            "shown, settings loaded)\n",
            static_cast<double>(watcher.startLineAt() - spawnedAt) / 1000.0);
    }
    if (o.flood) {
        return floodVerdict(alarms, watcher, dir / "sent.log");
    }
    const std::map<int, long long> sent = readSentLog(dir / "sent.log");
    std::vector<double> latencies;
    int missing = 0;
    // Goes through what was really sent, so an alarm the simulator never got to send counts as not
    // sent rather than as missing.
    for (const auto& [code, sentAt] : sent) {
        const auto it = watcher.seen().find(code);
        if (it == watcher.seen().end()) {
            ++missing;
        } else {
            // Microseconds to milliseconds: a line read 2500 after its send gives 2.5.
            latencies.push_back(static_cast<double>(it->second - sentAt) / 1000.0);
        }
    }
    // percentile() expects sorted values, and front() and back() below serve as minimum and
    // maximum.
    std::sort(latencies.begin(), latencies.end());
    const int notSent = o.count - static_cast<int>(sent.size());
    std::printf("sent %zu of %d, in the log %zu, missing %d", sent.size(), o.count,
                latencies.size(), missing);
    if (watcher.duplicates() > 0) {
        std::printf(", %d logged twice", watcher.duplicates());
    }
    std::printf("\n");
    // Has to return here: percentile(), front() and back() need at least one value.
    if (latencies.empty()) {
        std::printf("no alarm reached the log; see %s and %s\n", (dir / "leitwerk.log").c_str(),
                    (dir / "sim.log").c_str());
        return kGoalsMissed;
    }
    const double median = lw::bench::percentile(latencies, 50);
    const double p99 = lw::bench::percentile(latencies, 99);
    const double max = latencies.back();
    const auto late =
        std::count_if(latencies.begin(), latencies.end(), [](double ms) { return ms > kGoalMax; });
    std::printf("latency ms: count %zu  min %.1f  median %.1f  p90 %.1f  p99 %.1f  max %.1f\n",
                latencies.size(), latencies.front(), median, lw::bench::percentile(latencies, 90),
                p99, max);
    std::printf(
        "goals: median <= %.0f ms %s; p99 <= %.0f ms %s; none over %.0f ms %s (%ld over)"
        "; none missing %s\n",
        kGoalMedian, verdict(median <= kGoalMedian), kGoalP99, verdict(p99 <= kGoalP99), kGoalMax,
        verdict(late == 0), static_cast<long>(late), verdict(missing == 0 && notSent == 0));
    // Alarms that were not sent miss the goals as well, so a run cut short cannot pass on the few
    // good latencies it has.
    const bool met =
        median <= kGoalMedian && p99 <= kGoalP99 && late == 0 && missing == 0 && notSent == 0;
    return met ? 0 : kGoalsMissed;
}

}  // namespace

int main(int argc, char** argv) {
    // The options are parsed inside the callback, so that a wrong one is reported by benchMain()
    // and ends with kSetupFailed, apart from the kGoalsMissed of a completed run.
    return lw::bench::benchMain("leitwerk-latency", [&] { return run(parseOptions(argc, argv)); });
}
