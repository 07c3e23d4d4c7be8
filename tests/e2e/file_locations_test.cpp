// Where the real program keeps telnet.ini and AW.dat: in the folder --config names, and in the
// user's folders when it sits, as an installed program does, in a folder it cannot write; with
// --daten everything it writes goes there and the --config folder is only read, as the service
// runs it on /etc/leitwerk and /var/lib/leitwerk.
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kAlarm = "300:2010-12-13 1 81234 1";

void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The folder and everything in it become nobody's.
void giveTreeToNobody(const fs::path& top) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(::lchown(top.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << top;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0)
            << entry.path();
    }
}

// Every file of the folder with its bytes and time of change: what "nothing written" means.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        files[entry.path().lexically_relative(dir).string()] = {bytes, entry.last_write_time()};
    }
    return files;
}

class FileLocations : public EndToEndFixture {
  protected:
    // The alarm reaches the expected AW.dat, and nothing is written beside the program or in
    // the working folder.
    void expectAlarmLoggedOnlyAt(const fs::path& expectedLog) {
        logPath = expectedLog;
        ASSERT_TRUE(waitForAlarmOutput(expectedOutput({kAlarm}).size(), 10s)) << diagnosis();
        EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
        EXPECT_EQ(alarmOutput(log()), expectedOutput({kAlarm}));
        EXPECT_FALSE(fs::exists(runDir / "AW.dat"));
        EXPECT_FALSE(fs::exists(binDir / "telnet.ini"));
    }
};

TEST_F(FileLocations, ConfigFolderHoldsSettingsAndLog) {
    startSimulator(pacedScript({kAlarm}));
    const fs::path config = scratch.path() / "konfig";
    writeBytes(config / "telnet.ini", telnetIni(settingsFor(simPort)));
    ClientStart start;
    start.configDir = config;
    startClient(start);
    expectAlarmLoggedOnlyAt(config / "AW.dat");
}

TEST_F(FileLocations, ProgramInAReadOnlyFolderUsesTheUsersFolders) {
    if (!nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    // bin/ is root's and read-only to nobody, like /usr/bin; the settings wait in nobody's
    // configuration folder.
    startSimulator(pacedScript({kAlarm}));
    writeBytes(homeDir / ".config/leitwerk/telnet.ini", telnetIni(settingsFor(simPort)));
    giveTreeToNobody(homeDir);
    startClient(RunAs::Nobody);
    expectAlarmLoggedOnlyAt(homeDir / ".local/share/leitwerk/AW.dat");
}

TEST_F(FileLocations, DataFolderTakesWhatIsWrittenAndTheConfigFolderIsOnlyRead) {
    if (!nobodyUnavailable().empty()) {
        GTEST_SKIP() << nobodyUnavailable();
    }
    startSimulator(pacedScript({kAlarm}));
    // As the service finds them: the settings root's and read-only to the program, the data
    // folder its own and not made yet.
    const fs::path config = scratch.path() / "etc-leitwerk";
    const fs::path varLib = scratch.path() / "var-lib";
    writeBytes(config / "telnet.ini", telnetIni(settingsFor(simPort)));
    fs::create_directories(varLib);
    giveTreeToNobody(varLib);
    const fs::path data = varLib / "leitwerk";
    fs::permissions(config, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const auto before = snapshot(config);

    ClientStart start(Face::Headless);
    start.runAs = RunAs::Nobody;
    start.configDir = config;
    start.extraArgs = {"--daten", data.string()};
    startClient(start);
    logPath = data / "AW.dat";
    ASSERT_TRUE(waitForAlarmOutput(expectedOutput({kAlarm}).size(), 10s)) << diagnosis();
    EXPECT_TRUE(fs::exists(data / "leitwerk.lock")) << diagnosis();
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");
    EXPECT_EQ(alarmOutput(log()), expectedOutput({kAlarm}));
    EXPECT_TRUE(fs::exists(data / "verlauf.db"));

    EXPECT_TRUE(snapshot(config) == before) << "the --config folder changed";
    EXPECT_FALSE(fs::exists(config / "leitwerk.ini"));
    EXPECT_FALSE(fs::exists(runDir / "AW.dat"));
    EXPECT_FALSE(fs::exists(binDir / "AW.dat"));
    // A folder that is only read is no fault: not a word about leitwerk.ini or the lock.
    const std::string errors = clientErrors();
    EXPECT_EQ(errors.find("leitwerk.ini"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("leitwerk.lock"), std::string::npos) << errors;
}

}  // namespace
}  // namespace lw::e2e
