// leitwerk --ohne-fenster as a service runs it: no display, alarms on standard output, the
// info line on standard error, the password from a credential, sd_notify with the watchdog,
// and SIGTERM ends it with the closing line.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp1252_from_utf8.h"
#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

std::vector<std::string> splitLf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// The service manager's end of NOTIFY_SOCKET, bound by the test.
class NotifySocket {
  public:
    explicit NotifySocket(const fs::path& path) : m_path(path) {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (m_fd < 0 ||
            ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind " + path.string());
        }
    }
    ~NotifySocket() { ::close(m_fd); }
    const fs::path& path() const { return m_path; }

    // Every message so far, in order.
    const std::vector<std::string>& messages() {
        char buffer[4096];
        ssize_t size = 0;
        while ((size = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0) {
            m_messages.emplace_back(buffer, static_cast<std::size_t>(size));
        }
        return m_messages;
    }
    std::size_t count(const std::string& message) {
        const auto& all = messages();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), message));
    }

  private:
    fs::path m_path;
    int m_fd = -1;
    std::vector<std::string> m_messages;
};

class Headless : public EndToEndFixture {
  protected:
    // telnet.ini and AW.dat in bin/, given with --config as the unit does.
    void SetUp() override {
        EndToEndFixture::SetUp();
        logPath = binDir / "AW.dat";
    }

    // The program as the service starts it: no DISPLAY, no QT_QPA_PLATFORM, no session bus.
    void startHeadless(const std::vector<std::string>& extraEnvironment = {}) {
        ClientStart start(Face::Headless);
        start.extraEnvironment = extraEnvironment;
        startClient(start);
    }

    fs::path stdoutPath() const { return scratch.path() / "client-stdout.txt"; }
    std::string stdoutText() const { return test::readFile(stdoutPath().string()); }
    // Standard output as the lines of AW.dat would read: Windows-1252, stamps masked.
    std::vector<std::string> stdoutLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : splitLf(stdoutText())) {
            lines.push_back(maskStamps(cp1252FromUtf8(line)));
        }
        return lines;
    }

    void writeCredential(const std::string& bytes) {
        fs::create_directory(scratch.path() / "credentials");
        std::ofstream(scratch.path() / "credentials" / "funkwart-passwort", std::ios::binary)
            << bytes;
    }
};

TEST_F(Headless, AlarmsOnStandardOutputAsInTheLogStatusOnStandardError) {
    std::vector<std::string> alarms = mixedAlarms(12);
    alarms.push_back("320:2010-12-13 2 7654321 3 " + hexOf("Gr\xFC\xDF"
                                                           "e \x80 \x84Wache\x93"));
    startSimulator(pacedScript(alarms));
    writeSettings(settingsFor(simPort));
    startHeadless();
    ASSERT_TRUE(
        waitFor([&] { return alarmOutput(log()).size() >= expectedOutput(alarms).size(); }, 15s))
        << diagnosis();
    // Written per receive: the lines are on standard output while the program runs.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto out = stdoutLines();
            const auto aw = alarmOutput(log());
            return std::search(out.begin(), out.end(), aw.begin(), aw.end()) != out.end();
        },
        5s))
        << stdoutText();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();

    const std::vector<std::string> aw = alarmOutput(log());
    EXPECT_EQ(aw, expectedOutput(alarms));
    const std::vector<std::string> out = stdoutLines();
    EXPECT_NE(std::search(out.begin(), out.end(), aw.begin(), aw.end()), out.end())
        << "the alarm lines of AW.dat, whole and in order, on standard output:\n"
        << stdoutText();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), kClosingLine);
    EXPECT_EQ(maskStamps(log().lines.back()), kClosingLine);
    const std::string text = stdoutText();
    EXPECT_NE(text.find("Gr\xC3\xBC\xC3\x9F"
                        "e \xE2\x82\xAC \xE2\x80\x9EWache\xE2\x80\x9C"),
              std::string::npos)
        << "Windows-1252 becomes UTF-8";
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    const std::vector<std::string> status = splitLf(clientErrors());
    ASSERT_FALSE(status.empty());
    const std::regex stamped(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \S.*)");
    for (const std::string& line : status) {
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
    }
    EXPECT_NE(std::find_if(status.begin(), status.end(),
                           [](const std::string& line) {
                               return line.ends_with(" Verbindung zu FUNKWART OK");
                           }),
              status.end())
        << clientErrors();
}

// Without a window the output list keeps only its newest lines; far more lines than that, in
// receives full to the brim, still reach standard output each once, whole and in order.
TEST_F(Headless, MoreLinesThanTheListKeepsAllReachStandardOutput) {
    const std::vector<std::string> alarms = mixedAlarms(600);
    const std::vector<std::string> expected = expectedOutput(alarms);
    ASSERT_GT(expected.size(), 1500U);
    startSimulator("wait 100\n" + chunkedScript(alarms, 1024, 1'000'000, 1, 20261214));
    writeSettings(settingsFor(simPort));
    startHeadless();
    ASSERT_TRUE(waitFor([&] { return alarmOutput(log()).size() >= expected.size(); }, 20s))
        << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();

    const std::vector<std::string> aw = alarmOutput(log());
    EXPECT_EQ(firstDifference(aw, expected), "");
    const std::vector<std::string> out = stdoutLines();
    EXPECT_NE(std::search(out.begin(), out.end(), aw.begin(), aw.end()), out.end())
        << "the " << aw.size() << " alarm lines of AW.dat, whole and in order, among the "
        << out.size() << " lines on standard output";
}

// Without telnet.ini nobody could answer the first-run question: the program says so and ends
// before it connects or writes anything.
TEST_F(Headless, MissingSettingsEndWithExitCodeTwo) {
    startHeadless();
    const auto status = client->waitForExit(10s);
    ASSERT_TRUE(status.has_value()) << "still running without telnet.ini";
    EXPECT_EQ(describeWaitStatus(*status), "exited with 2");
    EXPECT_NE(clientErrors().find("telnet.ini fehlt in " + binDir.string()), std::string::npos)
        << clientErrors();
    EXPECT_EQ(stdoutText(), "");
    EXPECT_FALSE(fs::exists(logPath));
}

// The credential wins over line 5 of telnet.ini; the unit's empty default (one empty line)
// leaves line 5 in force. The password shows nowhere, and SIGINT ends the program like SIGTERM.
TEST_F(Headless, CredentialPasswordIsSentAndShownNowhere) {
    struct Case {
        const char* name;
        std::string credential;
        std::string sent;
    };
    const std::string secret = "Dienst-Geheim-7";
    const Case cases[] = {
        {"credential given", secret + "\n", secret},
        {"empty default of the unit", "\n", kPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startSimulator("");
        writeSettings(settingsFor(simPort));
        writeCredential(c.credential);
        startHeadless({"CREDENTIALS_DIRECTORY=" + (scratch.path() / "credentials").string()});
        ASSERT_TRUE(waitForRecord({"210", loginLine(kUser, c.sent)}, 10s)) << diagnosis();
        client->signal(SIGINT);
        const auto status = client->waitForExit(5s);
        ASSERT_TRUE(status.has_value()) << "SIGINT did not end it";
        EXPECT_EQ(describeWaitStatus(*status), "exited with 0");
        EXPECT_EQ(maskStamps(log().lines.back()), kClosingLine);
        for (const std::string& shown : {stdoutText(), clientErrors(), logBytes()}) {
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
        }
        client.reset();
        stopSimulator();
    }
}

// A stop asked for while the program is still starting, here while the secret store keeps it
// waiting on a bus that never answers, ends it with the closing line once starting is done:
// nothing is connected, the service manager hears no READY.
TEST_F(Headless, StopWhileStartingStillEndsWithTheClosingLine) {
    const fs::path busPath = scratch.path() / "silent-bus";
    const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, busPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(bus, 8), 0);
    NotifySocket manager(scratch.path() / "notify");
    startSimulator("");
    IniValues settings = settingsFor(simPort);
    settings.password.clear();
    writeSettings(settings);
    startHeadless({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath.string(),
                   "NOTIFY_SOCKET=" + manager.path().string()});
    // Its connection to the bus shows that it is waiting for the secret store.
    pollfd waiting{bus, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << diagnosis();
    const int connection = ::accept4(bus, nullptr, nullptr, SOCK_CLOEXEC);
    client->signal(SIGTERM);
    const auto status = client->waitForExit(10s);
    ::close(connection);
    ::close(bus);
    ASSERT_TRUE(status.has_value()) << "SIGTERM while starting did not end it";
    EXPECT_EQ(describeWaitStatus(*status), "exited with 0") << diagnosis();
    ASSERT_FALSE(log().lines.empty()) << diagnosis();
    EXPECT_EQ(maskStamps(log().lines.back()), kClosingLine);
    EXPECT_FALSE(waitForRecord({"210"}, 0ms)) << "connected after the stop";
    const std::vector<std::string> told = manager.messages();
    EXPECT_EQ(std::count_if(told.begin(), told.end(),
                            [](const std::string& m) { return m.starts_with("READY=1"); }),
              0);
}

TEST_F(Headless, ReadyAndWatchdogReachTheServiceManager) {
    NotifySocket manager(scratch.path() / "notify");
    startSimulator("");
    writeSettings(settingsFor(simPort));
    startHeadless({"NOTIFY_SOCKET=" + manager.path().string(), "WATCHDOG_USEC=400000"});
    // Fed every 200 ms from the event loop.
    ASSERT_TRUE(waitFor([&] { return manager.count("WATCHDOG=1") >= 5; }, 10s)) << diagnosis();
    const std::vector<std::string> before = manager.messages();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(before.front().starts_with("READY=1\nSTATUS=")) << before.front();
    EXPECT_NE(std::find(before.begin(), before.end(), "STATUS=Verbindung zu FUNKWART OK"),
              before.end());
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();
    EXPECT_EQ(manager.messages().back(), "STOPPING=1");
}

// Standard error handed over by systemd as the journal's stream: every line carries its
// priority, so that `journalctl -p warning` shows the problems and not the routine. A stream
// JOURNAL_STREAM does not name (a file the output was sent on to) gets no prefix.
class HeadlessJournal : public Headless {
  protected:
    // Runs the program with an invalid value in leitwerk.ini and an AW.dat that takes no line,
    // standard error being the file JOURNAL_STREAM names (or, unless named, its neighbour's
    // inode); the lines of standard error.
    std::vector<std::string> run(bool named) {
        startSimulator(pacedScript(mixedAlarms(3)));
        writeSettings(settingsFor(simPort));
        std::ofstream(binDir / "leitwerk.ini") << "[Alarmierung]\nDoppelSek=-5\n";
        fs::create_symlink("/dev/full", logPath);
        // The file standard error will be; opening it again keeps its inode.
        const fs::path errors = scratch.path() / "client-stderr.txt";
        std::ofstream(errors).flush();
        struct stat status {};
        EXPECT_EQ(::stat(errors.c_str(), &status), 0);
        const unsigned long long inode = status.st_ino + (named ? 0 : 1);
        startHeadless(
            {"JOURNAL_STREAM=" + std::to_string(status.st_dev) + ":" + std::to_string(inode)});
        const auto seen = [&](const std::string& part) {
            return clientErrors().find(part) != std::string::npos;
        };
        EXPECT_TRUE(
            waitFor([&] { return seen("Verbindung zu FUNKWART OK") && seen("Fehler: "); }, 15s))
            << diagnosis();
        EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0") << diagnosis();
        return splitLf(clientErrors());
    }
};

TEST_F(HeadlessJournal, ErrorsWarningsAndInformationGetTheirPriorities) {
    // Qt's own messages come without a stamp.
    const std::regex prefixed(R"(<([346])>(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d |leitwerk: |)(.*))");
    std::set<int> found;
    for (const std::string& line : run(true)) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, prefixed)) << line;
        const std::string text = parts[3];
        const int priority = std::stoi(parts[1]);
        found.insert(priority);
        if (text.starts_with("Fehler")) {
            EXPECT_EQ(priority, 3) << line;
        }
        if (text.ends_with("Verbindung zu FUNKWART OK")) {
            EXPECT_EQ(priority, 6) << line;
        }
        if (text.find("DoppelSek=-5 ist ung\xC3\xBCltig") != std::string::npos) {
            EXPECT_EQ(priority, 4) << line;
        }
    }
    EXPECT_EQ(found, (std::set<int>{3, 4, 6})) << clientErrors();
}

TEST_F(HeadlessJournal, AStreamTheVariableDoesNotNameGetsNoPrefix) {
    const std::vector<std::string> lines = run(false);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_NE(line.front(), '<') << line;
    }
}

}  // namespace
}  // namespace lw::e2e
