// Where the real program keeps telnet.ini and AW.dat: in the folder --config names, and in the
// user's folders when it sits, as an installed program does, in a folder it cannot write.
#include <pwd.h>
#include <unistd.h>

#include <fstream>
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

}  // namespace
}  // namespace lw::e2e
