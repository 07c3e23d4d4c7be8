// Files that fail the program: an AW.dat that cannot be written, and a telnet.ini that cannot
// be read or holds anything but settings. The program must neither crash nor hang, must keep
// receiving while the log fails, and must never leave part of a line in AW.dat.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

// Puts the real client against a simulator while one of its files is broken, and judges it from
// outside: by the records the simulator received, standard error, the exit status and the bytes of
// AW.dat. Each of the three parameterised tests takes its fault from a table row as functions that
// act on the fixture or on a path. The simulator has to start first, because the settings need its
// port; the fault for the start is laid next, and the client starts last. The login record serves
// as the sign that the client is up. Rows that need the user nobody are skipped where that user
// cannot be used.
const std::string kLogin = loginLine(kUser, kPassword);
// In the form maskStamps leaves behind, so it only matches lines that were masked first.
const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

// Uses lchown, so a link at the path changes owner itself and its target does not. Giving a file
// to another user takes root's rights. A failed ASSERT leaves only this helper; the calling test
// runs on.
void chownTo(const fs::path& path, const char* user) {
    const passwd* account = ::getpwnam(user);
    ASSERT_NE(account, nullptr) << user;
    ASSERT_EQ(::lchown(path.c_str(), account->pw_uid, account->pw_gid), 0) << path;
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The reports of the receive handler; the self-test, which tries to log what it finds, may
// report a failure of its own in between.
std::size_t errorLines(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find("Fehler: tmrRead_Timer: ", at)) != std::string::npos;
         ++at) {
        count += at == 0 || text[at - 1] == '\n' ? 1 : 0;
    }
    return count;
}

// The paths are public because the lambdas in the tables below are not members. Both lie in
// runDir, so moving the log aside is a plain rename that keeps the same file with its lines.
class FileFault : public EndToEndFixture {
  public:
    fs::path awDat() const { return runDir / "AW.dat"; }
    fs::path keptLog() const { return runDir / "AW.keep"; }
};

// ---------------------------------------------------------------------------------------
// 7. AW.dat stops taking lines while the program runs, and takes them again later.

struct LogFaultCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters and digits.
    const char* name;
    RunAs runAs;
    std::function<void(FileFault&)> prepare;  // before the start
    // Runs once the login has been recorded; mendLog has to undo it completely, since the lines
    // written before are compared afterwards.
    std::function<void(FileFault&)> breakLog;
    std::function<void(FileFault&)> mendLog;
};

// GoogleTest finds this by argument type and prints the name where it would otherwise dump the
// bytes of the struct.
void PrintTo(const LogFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LogFault : public FileFault, public ::testing::WithParamInterface<LogFaultCase> {};

TEST_P(LogFault, ReceptionGoesOnAndLinesAlreadyWrittenStayIntact) {
    const LogFaultCase& c = GetParam();
    if (c.runAs == RunAs::Nobody && !nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    const std::string lost1 = "300:2010-12-13 1 60001 1";
    const std::string lost2 = "320:2010-12-13 1 0000006 3 " + hexOf("nicht im Log");
    const std::string kept = "310:2010-12-13 1 62356001 3   0 0 " + hexOf("wieder im Log");
    startSimulator("wait 1500\nsend " + lost1 + "\nwait 300\nsend " + scriptEscape(lost2) +
                   "\nwait 2500\nsend " + kept + "\n");
    writeSettings(settingsFor(simPort));
    c.prepare(*this);
    startClient(c.runAs);
    ASSERT_TRUE(started());
    ASSERT_TRUE(waitForRecord({"210", kLogin}, 5s));

    const std::string written = logBytes();
    c.breakLog(*this);
    // One report per receive that could not be logged: both alarms came and were handled. The
    // simulator has sent both, and at least two reports came: the self-test's own failure to
    // log what it finds may be one of them, so the second alarm is given a receive's time too.
    const bool reported = waitFor(
        [&] {
            const std::vector<std::string> sent = sentTexts();
            return errorLines(clientErrors()) >= 2 &&
                   std::any_of(sent.begin(), sent.end(), [](const std::string& text) {
                       return text.find(" 0000006 ") != std::string::npos;
                   });
        },
        5s);
    std::this_thread::sleep_for(500ms);
    c.mendLog(*this);
    ASSERT_TRUE(reported) << "no error reports for the two alarms";
    ASSERT_TRUE(client->running());
    const auto expected = expectedOutput({kept});
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 6s)) << "no alarm after the log was mended";
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const std::string bytes = logBytes();
    EXPECT_TRUE(bytes.starts_with(written)) << "lines written before the failure changed";
    const LogFile all = splitCrLf(bytes);
    EXPECT_EQ(all.tail, "") << "part of a line in AW.dat";
    // The self-test saw the log fail and mend; what it says of that may stand between.
    const LogFile aw = withoutSelfTest(all);
    EXPECT_EQ(alarmOutput(aw), expected);
    EXPECT_EQ(maskStamps(aw.lines.back()), kClosingLine);
    EXPECT_NE(clientErrors().find("AW.dat"), std::string::npos) << "the reports name the file";
    // The gap is told once, right before the first line logged again.
    const auto gap = std::find_if(aw.lines.begin(), aw.lines.end(),
                                  [](const std::string& line) { return isGapLine(line); });
    ASSERT_NE(gap, aw.lines.end()) << "the lines missing in AW.dat are not told";
    EXPECT_EQ(std::count_if(aw.lines.begin(), aw.lines.end(),
                            [](const std::string& line) { return isGapLine(line); }),
              1);
    ASSERT_NE(gap + 1, aw.lines.end());
    EXPECT_EQ(maskStamps(gap[1]), expected.front());
    if (c.runAs == RunAs::Nobody) {
        // verlauf.db cannot be made in the read-only folder either: said once, nothing stops.
        EXPECT_EQ(std::count_if(aw.lines.begin(), aw.lines.end(),
                                [](const std::string& line) { return isHistoryNotice(line); }),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WhileRunning, LogFault,
    ::testing::Values(LogFaultCase{"LogBecomesDevFull", RunAs::Me, [](FileFault&) {},
                                   [](FileFault& t) {
                                       // The old lines stay in the renamed file while the path
                                       // leads to a device that refuses every write as full. An
                                       // already open descriptor would follow the rename, so the
                                       // fault meets writes that open AW.dat by its path.
                                       fs::rename(t.awDat(), t.keptLog());
                                       fs::create_symlink("/dev/full", t.awDat());
                                   },
                                   [](FileFault& t) {
                                       // Removes the link itself, not /dev/full.
                                       fs::remove(t.awDat());
                                       fs::rename(t.keptLog(), t.awDat());
                                   }},
                      // The working folder is root's and read-only to nobody, who runs the client;
                      // only AW.dat itself is nobody's, until it is taken away.
                      LogFaultCase{"ReadOnlyFolderAsNobody", RunAs::Nobody,
                                   [](FileFault& t) {
                                       // Created here because nobody could not create it in that
                                       // folder. Taking it away later changes only the owner, and
                                       // permissions are checked on opening, so this fault too
                                       // meets a log that is opened anew.
                                       writeBytes(t.awDat(), "");
                                       chownTo(t.awDat(), "nobody");
                                   },
                                   [](FileFault& t) { chownTo(t.awDat(), "root"); },
                                   [](FileFault& t) { chownTo(t.awDat(), "nobody"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// 7. AW.dat cannot be written from the start. The alarms still have to reach the window, so
// the program has to start and receive; the log failures are reported.

struct StartFaultCase {
    // There is no break or mend step in this table: the fault is in place before the start and
    // stays until the end.
    const char* name;
    RunAs runAs;
    std::function<void(FileFault&)> prepare;
};

void PrintTo(const StartFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LogFaultAtStart : public FileFault, public ::testing::WithParamInterface<StartFaultCase> {};

TEST_P(LogFaultAtStart, ProgramStartsAndReceives) {
    const StartFaultCase& c = GetParam();
    if (c.runAs == RunAs::Nobody && !nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    startSimulator(pacedScript({"300:2010-12-13 1 70001 1", "300:2010-12-13 1 70002 2"}));
    writeSettings(settingsFor(simPort));
    c.prepare(*this);
    startClient(c.runAs);

    // The wait also ends when the client dies, so a crash at the start is noticed at once instead
    // of after 5 s. The second running() then tells the two apart: a dead client satisfies the
    // wait but still gives false.
    const bool loggedIn =
        waitFor(
            [&] {
                return containsInOrder(recordLines(), {"210", kLogin}) || !client->running();
            },
            5s) &&
        client->running();
    ASSERT_TRUE(loggedIn) << "the program did not come up: "
                          << (client->running() ? std::string("still running")
                                                : describeWaitStatus(*client->waitStatus()))
                          << "; stderr: " << clientErrors();
    // Nothing in this test reads AW.dat, which in one row leads to /dev/full, an endless source of
    // zero bytes. The evidence is standard error alone.
    EXPECT_TRUE(waitFor([&] { return errorLines(clientErrors()) >= 2; }, 5s));
    EXPECT_TRUE(client->running());
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
}

INSTANTIATE_TEST_SUITE_P(
    FromTheStart, LogFaultAtStart,
    ::testing::Values(StartFaultCase{"LogIsDevFull", RunAs::Me,
                                     [](FileFault& t) {
                                         fs::create_symlink("/dev/full", t.awDat());
                                     }},
                      // No AW.dat, and nobody may not create one in root's folder.
                      StartFaultCase{"ReadOnlyFolderAsNobody", RunAs::Nobody, [](FileFault&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// 8. telnet.ini that cannot be read, or that holds garbage or far too much.

struct SettingsCase {
    const char* name;
    RunAs runAs;
    // Puts telnet.ini into bin/; gets the settings that log in to the simulator.
    std::function<void(const fs::path& ini, const IniValues& good)> prepare;
    // When this is false, the test returns before it looks at logsIn.
    bool starts;  // false: the program ends at once with a message
    bool logsIn;  // the settings still log in
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixed seed gives the same bytes on each run with the same standard library, so a failure can
// be repeated.
std::string randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (char& c : out) {
        // The distribution is over int because char is not a permitted type for it. The cast keeps
        // the byte: 200 becomes 0xC8, even where char is signed.
        c = static_cast<char>(byte(random));
    }
    return out;
}

constexpr std::size_t kTenMegabytes = 10u << 20;

class SettingsFault : public FileFault, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsFault, ProgramStartsOrEndsWithOneClearLine) {
    const SettingsCase& c = GetParam();
    // Root reads any file; anyone else is kept out by the permissions alone.
    const RunAs runAs = c.runAs == RunAs::Nobody && ::geteuid() != 0 ? RunAs::Me : c.runAs;
    // Nobody is left here only when root runs the tests. For other users the row has become
    // RunAs::Me, so it runs instead of being skipped.
    if (runAs == RunAs::Nobody && !nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    startSimulator("");
    c.prepare(binDir / "telnet.ini", settingsFor(simPort));
    startClient(runAs);

    if (!c.starts) {
        // The time limit turns a hang into a failure, such as a blocking open of a FIFO that has
        // no writer.
        const auto status = client->waitForExit(10s);
        ASSERT_TRUE(status) << "neither started nor ended";
        EXPECT_NE(describeWaitStatus(*status), "exited with 0");
        // Needed beside the check above, which a death by signal would also pass.
        EXPECT_TRUE(WIFEXITED(*status)) << describeWaitStatus(*status);
        const std::string errors = clientErrors();
        // Together with the checks of the beginning and the end, one line feed means exactly one
        // complete line and nothing else.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(errors.ends_with("\n")) << errors;
        EXPECT_TRUE(errors.starts_with("leitwerk: Fehler beim Start: Einstellungsdatei "))
            << errors;
        EXPECT_NE(errors.find("kann nicht gelesen werden"), std::string::npos) << errors;
        return;
    }
    if (c.logsIn) {
        EXPECT_TRUE(waitForRecord({"210", kLogin}, 5s));
    } else {
        // Without a login there is no record to wait for, so the client gets 2 s in which a crash
        // or an early end would show.
        std::this_thread::sleep_for(2s);
    }
    ASSERT_TRUE(client->running()) << describeWaitStatus(*client->waitStatus()) << "\n"
                                   << clientErrors();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    EXPECT_EQ(log().tail, "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsFault,
    ::testing::Values(SettingsCase{"FolderNamedTelnetIni", RunAs::Me,
                                   [](const fs::path& ini, const IniValues&) {
                                       // On Linux a folder can be opened for reading and only the
                                       // read fails, so a successful open does not prove that the
                                       // settings are readable.
                                       fs::create_directory(ini);
                                   },
                                   false, false},
                      // As root, the client runs as nobody to be kept out.
                      SettingsCase{"NoReadPermission", RunAs::Nobody,
                                   [](const fs::path& ini, const IniValues& good) {
                                       writeBytes(ini, telnetIni(good));
                                       // Comes after the writing, because without root's rights
                                       // the file could not be opened any more.
                                       fs::permissions(ini, fs::perms::none);
                                   },
                                   false, false},
                      SettingsCase{"Fifo", RunAs::Me,
                                   [](const fs::path& ini, const IniValues&) {
                                       ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
                                   },
                                   false, false},
                      SettingsCase{"BinaryGarbage", RunAs::Me,
                                   [](const fs::path& ini, const IniValues&) {
                                       writeBytes(ini, randomBytes(64 * 1024, 4711));
                                   },
                                   true, false},
                      SettingsCase{"TenMegabytesBehindTheSettings", RunAs::Me,
                                   [](const fs::path& ini, const IniValues& good) {
                                       std::string bytes = telnetIni(good);
                                       // Each added line has 72 bytes, so the file ends at most 71
                                       // bytes above kTenMegabytes. The settings stand first and
                                       // must still take effect.
                                       while (bytes.size() < kTenMegabytes) {
                                           bytes += std::string(70, 'x') + "\r\n";
                                       }
                                       writeBytes(ini, bytes);
                                   },
                                   true, true},
                      SettingsCase{"TenMegabytesWithoutALineEnd", RunAs::Me,
                                   [](const fs::path& ini, const IniValues&) {
                                       // A single line of 10,485,760 digits: it looks like a
                                       // number but exceeds every integer type, and a reader that
                                       // goes line by line gets all of it at once.
                                       writeBytes(ini, std::string(kTenMegabytes, '1'));
                                   },
                                   true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lw::e2e
