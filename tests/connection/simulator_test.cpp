// The simulator as a process: started with fork/exec, spoken to over a plain socket on
// 127.0.0.1, killed at the end of every test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim_handshake.h"
#include "sim_script.h"

namespace lw::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The part of the answer to "210" that does not depend on the account; the tests append the line
// "111:4:" with the message line they expect.
const std::string kGreetingAndInfo =
    "100 FUNKWART-Simulator V1\r\n"
    "111:1:4C6569747765726B2053696D756C61746F72\r\n"                  // Leitwerk Simulator
    "111:2:5465737462657472696562\r\n";                               // Testbetrieb
// User and password are hexadecimal, the message line is plain. The line end is included because
// this goes straight to a socket, while answerClientLine takes lines without one.
const std::string kLogin = "220:776163686531:67656865696D:A1B2\r\n";  // wache1, geheim

// ---------------------------------------------------------------------------------------
// Handshake answers, without a process.

struct LineCase {
    const char* name;
    std::string line;
    std::string reply;
    // Checked apart from the reply, because "202" and a good login are both answered with "100"
    // and only this flag tells them apart.
    bool accepted;
};

TEST(AnswerClientLineTest, Cases) {
    // User and password keep their defaults, wache1 and geheim. Only the message line is changed,
    // which shows that the information answer takes it from the account.
    SimAccount account;
    account.messageLine = "Q9Z7";
    // A refused login gets a 101 line, an unknown line gets no reply at all. The third login field
    // may be empty, wrong or contain colons, but it must be there: with only two fields the login
    // is refused.
    const LineCase cases[] = {
        {"information request", "210", kGreetingAndInfo + "111:4:Q9Z7\r\n", false},
        {"test", "202", "100\r\n", false},
        {"login", "220:776163686531:67656865696D:Q9Z7", "100\r\n", true},
        {"login, small letters", "220:776163686531:67656865696d:Q9Z7", "100\r\n", true},
        {"login, message line not checked", "220:776163686531:67656865696D:", "100\r\n", true},
        {"login, colon in message line", "220:776163686531:67656865696D:a:b", "100\r\n", true},
        {"wrong password", "220:776163686531:67656865696E:Q9Z7", "101 Login abgelehnt\r\n", false},
        {"wrong user", "220:776163686532:67656865696D:Q9Z7", "101 Login abgelehnt\r\n", false},
        {"user and password swapped", "220:67656865696D:776163686531:Q9Z7",
         "101 Login abgelehnt\r\n", false},
        {"empty fields", "220:::Q9Z7", "101 Login abgelehnt\r\n", false},
        {"no message line field", "220:776163686531:67656865696D", "101 Login abgelehnt\r\n",
         false},
        {"no fields", "220:", "101 Login abgelehnt\r\n", false},
        {"longer word", "2100", "", false},
        {"blank before", " 210", "", false},
        {"typed command", "HELP", "", false},
        {"empty line", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HandshakeAnswer answer = answerClientLine(c.line, account);
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_EQ(answer.loginAccepted, c.accepted);
    }
}

TEST(AnswerClientLineTest, ReadsTheClientsEncodingOfCodesBelowSixteen) {
    SimAccount account;
    account.user = "a\tb";  // the client writes the tab as the single digit 9
    account.password = "x";
    // 61, 9, 62 is read as a, tab, b. The padded form 61, 09, 62 is accepted too, while 6162 has
    // lost the tab and is a different user.
    EXPECT_TRUE(answerClientLine("220:61962:78:", account).loginAccepted);
    EXPECT_TRUE(answerClientLine("220:610962:78:", account).loginAccepted);
    EXPECT_FALSE(answerClientLine("220:6162:78:", account).loginAccepted);
}

// ---------------------------------------------------------------------------------------
// Script parsing.

TEST(ParseSimScriptTest, ReadsActionsTextsAndBlocks) {
    // Mixes both line ends, indentation and a last line without any line end. The comment and the
    // empty line yield no action but still count as lines, so the first action, at index 0,
    // carries line number 3.
    const SimScript script = parseSimScript(
        "# alarms\r\n"
        "\n"
        "wait 250\r\n"
        "send 320:2010-12-13 1 1234567 0 \r\n"
        "  repeat 2\n"
        "    raw A\\x42\\r\\n\\\\\\t\n"
        "    repeat 0\n"
        "      bytewise x\n"
        "    end\n"
        "  end\n"
        "send\n"
        "mute\n"
        "unmute\n"
        "wait-login\n"
        "close\n"
        "exit");
    ASSERT_TRUE(script.ok()) << script.error;
    const auto& a = script.actions;
    ASSERT_EQ(a.size(), 14u);
    EXPECT_EQ(a[0].kind, ActionKind::Wait);
    EXPECT_EQ(a[0].number, 250u);
    EXPECT_EQ(a[0].line, 3u);
    // The text keeps its trailing blank: a POCSAG line without text ends in one.
    EXPECT_EQ(a[1].bytes, "320:2010-12-13 1 1234567 0 \r\n");
    EXPECT_EQ(a[3].kind, ActionKind::Raw);
    // In the script the text reads A\x42\r\n\\\t, which decodes to six bytes: A, B, carriage
    // return, line feed, backslash and tab. Unlike send, raw appends no line end.
    EXPECT_EQ(a[3].bytes, "AB\r\n\\\t");
    // The undecoded text is kept beside the bytes, because the log of sent lines shows it as it
    // was written.
    EXPECT_EQ(a[3].source, "A\\x42\\r\\n\\\\\\t");
    // Partners are indexes into the action list and point both ways: the outer repeat at 2 and its
    // end at 7, the inner pair at 4 and 6. Inserting an action before a block shifts them.
    EXPECT_EQ(a[2].partner, 7u);
    EXPECT_EQ(a[7].partner, 2u);
    EXPECT_EQ(a[4].partner, 6u);
    EXPECT_EQ(a[5].bytes, "x\r\n");
    // A send without text is still a line: just the line end.
    EXPECT_EQ(a[8].bytes, "\r\n");
    EXPECT_EQ(a[13].kind, ActionKind::Exit);
}

TEST(ParseSimScriptTest, RefusesBrokenScriptsNamingTheLine) {
    // The message names the line at fault, counting comment lines. For an unclosed repeat that is
    // the line of the repeat, not the end of the script. 9999999999 is refused because it does not
    // fit into 32 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"wait\n", "line 1: wait needs a whole number"},
        {"wait -5\n", "line 1: wait needs a whole number"},
        {"wait 1.5\n", "line 1: wait needs a whole number"},
        {"wait 9999999999\n", "line 1: wait needs a whole number"},
        {"# c\nsned x\n", "line 2: unknown action \"sned\""},
        {"send a\\qb\n", "line 1: unknown escape \\q"},
        {"send a\\x4\n", "line 1: \\x needs two hexadecimal digits"},
        {"send a\\\n", "line 1: backslash at the end of the text"},
        {"close now\n", "line 1: close takes no argument"},
        {"repeat 2\nsend x\n", "line 1: repeat without end"},
        {"send x\nend\n", "line 2: end without repeat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const SimScript script = parseSimScript(c.first);
        EXPECT_EQ(script.error, c.second);
        // No actions are left beside an error, so the good lines before the broken one cannot be
        // played by mistake.
        EXPECT_TRUE(script.actions.empty());
    }
}

// ---------------------------------------------------------------------------------------
// The process.

std::string readFile(const fs::path& path) {
    // A file that does not exist yet gives an empty string, which lets a test poll for a file
    // another process is still to create. Binary mode keeps the bytes as they are.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// A fresh directory for each test, removed with its contents at the end. Declare it before the
// SimProcess: it is then destroyed after it, when the process no longer writes into it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "lw-sim-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the writable buffer of the
        // string; afterwards the pattern holds the real name.
        m_path = ::mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~TempDir() {
        // The overload with an error code reports failure without throwing, which must not happen
        // in a destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Without content no file is created and only the path is returned, as for the record and the
    // log that the simulator writes itself. With content the file is complete and closed on
    // return, before a simulator is started on it.
    fs::path file(const std::string& name, const std::string& content = {}) const {
        const fs::path p = m_path / name;
        if (!content.empty()) {
            std::ofstream(p, std::ios::binary) << content;
        }
        return p;
    }

  private:
    fs::path m_path;
};

// Owns the child process and the read end of a pipe on its standard output. Copying is forbidden
// because two owners would kill, reap and close the same things twice.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> args) {
        // The program path becomes argv[0], which is also what execv is told to run.
        args.insert(args.begin(), LW_SIM_PATH);
        int pipeFds[2];
        // Both ends close by themselves on exec. The copy that dup2 makes on standard output does
        // not inherit the flag, so it is all the child keeps of the pipe. If the pipe fails, both
        // members stay -1 and the destructor has nothing to do.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            // The pointers refer to the strings in args, which stay alive until exec replaces the
            // process image. The list has to end with a null pointer.
            std::vector<char*> argv;
            for (auto& a : args) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        // Only the read end stays open here. As the parent's write end is closed, a child that
        // ends without printing gives end of file and port() need not wait for its timeout.
        m_stdout = pipeFds[0];
    }
    ~SimProcess() {
        // A stored exit status means that waitpid has already collected the child. Its process
        // number may then belong to another process, so it must not be signalled again.
        if (m_pid > 0 && !m_exitStatus) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout >= 0) {
            ::close(m_stdout);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The port from the first line of output, or 0 when none came in time.
    std::uint16_t port(std::chrono::milliseconds timeout = 5000ms) {
        std::string line;
        const auto deadline = Clock::now() + timeout;
        // The line may arrive in pieces, so they are collected up to the line feed. Polling for 20
        // ms at a time keeps the deadline in force when nothing comes.
        while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{m_stdout, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) {
                char c[64];
                const ssize_t n = ::read(m_stdout, c, sizeof c);
                // End of file or an error: the process has closed its output, and no port line can
                // follow.
                if (n <= 0) {
                    break;
                }
                line.append(c, static_cast<std::size_t>(n));
            }
        }
        unsigned value = 0;
        // Zero can stand for failure because a listening socket never has port 0; starting with
        // "--port 0" makes the system choose a free one, and that is the number printed.
        return std::sscanf(line.c_str(), "PORT %u\n", &value) == 1
                   ? static_cast<std::uint16_t>(value)
                   : 0;
    }

    // The exit code once the process has ended by itself, nullopt when it still runs after
    // the timeout (or was ended by a signal: then -signal).
    std::optional<int> waitExit(std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        // WNOHANG returns at once while the child is running. A status already stored skips the
        // loop, so a second call gives the same result without waiting for a child that has been
        // collected.
        while (!m_exitStatus && Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // An exit with code 2 gives 2, an end by SIGKILL gives -9, so the two kinds of
                // ending cannot be confused.
                m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        return m_exitStatus;
    }

    // A result of 0 shows that the simulator handled the signal and left by itself; the default
    // action of SIGTERM would give -15.
    std::optional<int> terminate() {
        ::kill(m_pid, SIGTERM);
        return waitExit(5000ms);
    }

  private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    // Empty until the child has been collected; the destructor relies on it to know whether there
    // is still something to kill.
    std::optional<int> m_exitStatus;
};

// A client on a blocking socket that polls before each read, so that the timeouts hold. Bytes
// beyond the text searched for stay in the buffer for the next call.
class Client {
  public:
    explicit Client(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // A constructor cannot return the result, so it is kept for connected().
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the whole test program.
    void send(std::string_view bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Everything received until `needle` has arrived (taken out, with what came before it),
    // the server closed, or the time is up.
    std::string readUntil(std::string_view needle, std::chrono::milliseconds timeout = 3000ms) {
        const auto deadline = Clock::now() + timeout;
        // The buffer is searched before the socket is read, so text left over from an earlier call
        // is returned at once, even after the server has closed.
        while (m_buffer.find(needle) == std::string::npos && !m_closed && Clock::now() < deadline) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) == 1) {
                char chunk[1024];
                const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
                // Zero is an orderly close and a negative value an error; both count as closed.
                if (n <= 0) {
                    m_closed = true;
                    break;
                }
                m_buffer.append(chunk, static_cast<std::size_t>(n));
            }
        }
        const auto at = m_buffer.find(needle);
        // With "ABC\r\nDEF" in the buffer and "\r\n" as needle, "ABC\r\n" is returned and "DEF"
        // stays. When the needle is missing, everything is taken, so comparing the result with an
        // empty string proves that nothing came.
        const std::size_t taken = at == std::string::npos ? m_buffer.size() : at + needle.size();
        std::string out = m_buffer.substr(0, taken);
        m_buffer.erase(0, taken);
        return out;
    }
    // Everything until the server closes the connection (or the time is up).
    std::string readToEnd(std::chrono::milliseconds timeout = 3000ms) {
        // The length is given because a view built from the bare literal would end at its leading
        // zero byte. It would be empty, and an empty needle is found at once.
        return readUntil(std::string_view("\0no such text\0", 14), timeout);
    }
    bool closedByServer() const { return m_closed; }

  private:
    int m_fd;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_buffer;
};

TEST(SimulatorProcessTest, AnswersTheHandshakeAndRecordsEveryByte) {
    TempDir dir;
    const fs::path record = dir.file("record.bin");
    SimProcess sim({"--port", "0", "--message-line", "Q9Z7", "--record", record.string()});
    const std::uint16_t port = sim.port();
    ASSERT_NE(port, 0);

    std::string sent;
    {
        Client client(port);
        ASSERT_TRUE(client.connected());
        // Notes every byte it sends, so that the record file can be compared with the whole
        // conversation at the end.
        auto say = [&](std::string_view bytes) {
            client.send(bytes);
            sent += bytes;
        };
        say("210\r\n");
        const std::string greeting = client.readUntil("111:4:Q9Z7\r\n");
        EXPECT_EQ(greeting, kGreetingAndInfo + "111:4:Q9Z7\r\n");
        // The 21 characters after "100 ", without the line end.
        EXPECT_EQ(greeting.substr(4, 21), "FUNKWART-Simulator V1");

        say("220:776163686531:67656865696E:Q9Z7\r\n");
        EXPECT_EQ(client.readUntil("\r\n"), "101 Login abgelehnt\r\n");
        say("HELP\r\n");  // a typed command: recorded, not answered
        say("2");         // a line in two pieces
        say("02\r\n");
        // The first line to arrive is the answer to "202". This shows that the two pieces were
        // joined and that HELP got no answer, as that would have come first. The refused login
        // before it did not end the connection either.
        EXPECT_EQ(client.readUntil("\r\n"), "100\r\n");
        say("220:776163686531:67656865696d:Q9Z7\r\n");
        EXPECT_EQ(client.readUntil("\r\n"), "100\r\n");
        // Bytes outside ASCII and a bare line feed: the record has to hold them unchanged.
        say("\x80\xFF raw bytes\n");
    }
    // A second client after the first has gone is served the same way.
    Client again(port);
    again.send("210\r\n");
    sent += "210\r\n";
    EXPECT_EQ(again.readUntil("111:4:Q9Z7\r\n"), kGreetingAndInfo + "111:4:Q9Z7\r\n");

    // The record is written by another process and may lag behind the answers, so it is polled.
    // The check after the loop repeats the comparison to show the difference if time ran out.
    const auto deadline = Clock::now() + 3s;
    while (readFile(record) != sent && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(readFile(record), sent);
    EXPECT_EQ(sim.terminate(), 0);  // SIGTERM ends it cleanly
}

TEST(SimulatorProcessTest, PlaysItsScriptAfterTheFirstLoginAndLogsWhatItSent) {
    TempDir dir;
    const fs::path sentLog = dir.file("sent.log");
    const fs::path script = dir.file("script.txt",
                                     "wait 50\n"
                                     "send 300:2010-12-13 2 12345 1\n"
                                     "raw AB\\x43\n"
                                     "bytewise 320:2010-12-13 1 1234567 0\\x20\n"
                                     "repeat 3\n"
                                     "send R\n"
                                     "end\n"
                                     "close\n"
                                     "wait-login\n"
                                     "send again\n"
                                     "exit\n");
    SimProcess sim({"--port", "0", "--script", script.string(), "--sent-log", sentLog.string()});
    const std::uint16_t port = sim.port();
    ASSERT_NE(port, 0);
    // Taken before the login that sets the script going, so the times in the log can be held
    // against it.
    const auto wallStart = std::chrono::system_clock::now();

    {
        Client client(port);
        client.send("210\r\n");
        client.readUntil("111:4:A1B2\r\n");
        // Nothing of the script comes before a successful login.
        EXPECT_EQ(client.readUntil("300:", 300ms), "");
        client.send(kLogin);
        // The login is confirmed before the first script line goes out. The raw text has no line
        // end, so the next line follows directly after "ABC".
        EXPECT_EQ(client.readToEnd(),
                  "100\r\n"
                  "300:2010-12-13 2 12345 1\r\n"
                  "ABC"
                  "320:2010-12-13 1 1234567 0 \r\n"
                  "R\r\nR\r\nR\r\n");
        EXPECT_TRUE(client.closedByServer());
    }
    // The simulator still listens: the next client is served and its login resumes the script.
    Client next(port);
    ASSERT_TRUE(next.connected());
    next.send("210\r\n");
    EXPECT_EQ(next.readUntil("111:4:A1B2\r\n"), kGreetingAndInfo + "111:4:A1B2\r\n");
    next.send(kLogin);
    EXPECT_EQ(next.readToEnd(), "100\r\nagain\r\n");
    EXPECT_EQ(sim.waitExit(5000ms), 0);

    std::istringstream log(readFile(sentLog));
    std::vector<std::pair<long long, std::string>> entries;
    // Each entry is a time in microseconds, a blank and the text. Only the first blank separates,
    // since the text contains blanks of its own.
    for (std::string line; std::getline(log, line);) {
        const auto blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        entries.emplace_back(std::stoll(line.substr(0, blank)), line.substr(blank + 1));
    }
    // The texts appear as written in the script, with their escapes. Only sending actions leave an
    // entry, one for every pass of a repeat, hence R three times.
    const std::vector<std::string> texts = {"300:2010-12-13 2 12345 1",
                                            "AB\\x43",
                                            "320:2010-12-13 1 1234567 0\\x20",
                                            "R",
                                            "R",
                                            "R",
                                            "again"};
    ASSERT_EQ(entries.size(), texts.size());
    const long long startMicros =
        std::chrono::duration_cast<std::chrono::microseconds>(wallStart.time_since_epoch()).count();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(entries[i].second, texts[i]);
        // Wide bounds, one second before and sixty after the start: they catch a wrong unit or
        // clock without failing on a slow machine.
        EXPECT_GE(entries[i].first, startMicros - 1000000);
        EXPECT_LE(entries[i].first, startMicros + 60000000);
        if (i > 0) {
            EXPECT_GE(entries[i].first, entries[i - 1].first);
        }
    }
    // 29 bytes with about 5 ms between them: the bytewise line took its time.
    EXPECT_GE(entries[2].first - entries[1].first, 28 * 4000);
}

TEST(SimulatorProcessTest, MutedSimulatorKeepsReadingButDoesNotAnswer) {
    TempDir dir;
    const fs::path record = dir.file("record.bin");
    const fs::path script = dir.file("script.txt",
                                     "mute\n"
                                     "send muted\n"
                                     "wait 400\n"
                                     "unmute\n"
                                     "send back\n");
    SimProcess sim({"--port", "0", "--script", script.string(), "--record", record.string()});
    const std::uint16_t port = sim.port();
    ASSERT_NE(port, 0);

    Client client(port);
    client.send(kLogin);
    // The login is confirmed before the script mutes the simulator. Muting holds back answers
    // only: what the script itself sends still goes out.
    EXPECT_EQ(client.readUntil("muted\r\n"), "100\r\nmuted\r\n");
    client.send("202\r\n");
    client.send("210\r\n");
    // An exact match: an answer to either of the two lines would stand before "back".
    EXPECT_EQ(client.readUntil("back\r\n"), "back\r\n");  // no answer while muted
    client.send("202\r\n");
    EXPECT_EQ(client.readUntil("\r\n"), "100\r\n");
    // The process has ended before the record is read, so the file is final and needs no polling.
    EXPECT_EQ(sim.terminate(), 0);
    EXPECT_EQ(readFile(record), kLogin + "202\r\n210\r\n202\r\n");
}

TEST(SimulatorProcessTest, EndsAfterItsScriptWhenAskedAndRefusesABrokenScript) {
    TempDir dir;
    {
        const fs::path script = dir.file("bye.txt", "send bye\n");
        // Without this option the simulator goes on listening when its script is done, and the
        // test before had to end it with a signal.
        SimProcess sim({"--port", "0", "--script", script.string(), "--exit-after-script"});
        const std::uint16_t port = sim.port();
        ASSERT_NE(port, 0);
        Client client(port);
        client.send(kLogin);
        EXPECT_EQ(client.readToEnd(), "100\r\nbye\r\n");
        EXPECT_TRUE(client.closedByServer());
        EXPECT_EQ(sim.waitExit(5000ms), 0);
    }
    {
        const fs::path script = dir.file("broken.txt", "send ok\nwiat 100\n");
        SimProcess sim({"--port", "0", "--script", script.string()});
        EXPECT_EQ(sim.port(), 0);  // no PORT line: it does not start
        // Code 2 is the simulator's own refusal; had the program not been started at all, the
        // child would have ended with 127. The good first line does not help: the script is
        // refused as a whole.
        EXPECT_EQ(sim.waitExit(5000ms), 2);
    }
}

}  // namespace
}  // namespace lw::sim
