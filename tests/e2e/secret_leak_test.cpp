// The password is kept only in the user's keyring. The whole client runs in this process, as
// the program wires it, with the real keyring store; only the question boxes are answered by
// the test. ctest runs this program under tools/with-keyring.sh: a private session bus, an
// unlocked GNOME Keyring of its own and a temporary HOME.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../support/cwd_guard.h"
#include "../support/fake_dialogs.h"
#include "../support/temp_dir.h"
#include "child_process.h"
#include "client_app.h"
#include "end_to_end_fixture.h"
#include "log_lines.h"
#include "settings/settings_file.h"

namespace lw::e2e {
namespace {

// Short enough for line 5 of telnet.ini, which holds 15 characters.
const std::string kSecret = "Qx7-Wacht-Z9";

// Standard output and standard error go into files while it lives.
class CapturedOutput {
  public:
    CapturedOutput(const fs::path& out, const fs::path& err) {
        std::fflush(nullptr);
        redirect(1, out, m_savedOut);
        redirect(2, err, m_savedErr);
    }
    ~CapturedOutput() {
        std::fflush(nullptr);
        ::dup2(m_savedOut, 1);
        ::dup2(m_savedErr, 2);
        ::close(m_savedOut);
        ::close(m_savedErr);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

  private:
    static void redirect(int fd, const fs::path& path, int& saved) {
        saved = ::dup(fd);
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    int m_savedOut = -1;
    int m_savedErr = -1;
};

// Runs the event loop until done or timeout; false on timeout.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Files under root that hold the password, plainly or as the login's hexadecimal digits (in
// either case of letters), leaving out the folder skip.
std::vector<std::string> filesHoldingTheSecret(const fs::path& root, const fs::path& skip = {}) {
    const std::string plain = lowered(kSecret);
    const std::string hex = lowered(hexOf(kSecret));
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!skip.empty() && it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error)) {
            continue;
        }
        const std::string bytes = lowered(test::readFile(it->path().string()));
        if (bytes.find(plain) != std::string::npos || bytes.find(hex) != std::string::npos) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

class SecretLeak : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "no session bus; run through tools/with-keyring.sh (ctest does)";
        }
    }
};

// 9. The password starts in line 5 of telnet.ini. A save moves it into the keyring; from then
// on it is read from there, and it stands in no file of the program, its folders or HOME,
// nor on standard output or standard error.
TEST_F(SecretLeak, AfterASaveThePasswordStandsOnlyInTheKeyring) {
    const fs::path home = std::getenv("HOME");
    test::TempDir scratch;  // the program's folder and its working folder
    test::TempDir wire;     // the simulator's side and the captured output, looked at apart
    const fs::path appDir = scratch.path() / "app";
    const fs::path runDir = scratch.path() / "run";
    fs::create_directory(appDir);
    fs::create_directory(runDir);

    const fs::path simDir = wire.path() / "sim";
    fs::create_directory(simDir);
    std::uint16_t simPort = 0;
    ServerStart simStart(ServerKind::Simulator, "");
    simStart.extraArgs = {"--password", kSecret};
    const auto sim = startServerIn(simDir, simStart, simPort);

    IniValues ini;
    ini.port = std::to_string(simPort);
    ini.password = kSecret;
    {
        std::ofstream out(appDir / "telnet.ini", std::ios::binary);
        out << telnetIni(ini);
    }
    const std::string login = loginLine(kUser, kSecret);
    const auto logins = [&] {
        const auto lines = splitCrLf(test::readFile((simDir / "record.txt").string())).lines;
        return std::count(lines.begin(), lines.end(), login);
    };

    bool firstLogin = false;
    bool loginAfterSave = false;
    bool loginAfterRestart = false;
    std::string iniAfterSave;
    test::FakeDialogs dialogs;
    {
        test::CwdGuard cwd(runDir);
        CapturedOutput captured(wire.path() / "stdout.txt", wire.path() / "stderr.txt");
        const FixedClock clock;
        KeychainSecretStore store;
        {
            ClientApp app(appDir.string(), clock, &dialogs, &store);
            app.setTimerDivisor(kTimerDivisor);
            EXPECT_TRUE(app.StartUp().ok());
            firstLogin = runUntil([&] { return logins() >= 1; }, 10s);
            EXPECT_TRUE(app.settings().cmdTelnetSpeichern_Click().ok());
            iniAfterSave = test::readFile((appDir / "telnet.ini").string());
            // The save loads the settings again, and with autostart that connects anew.
            loginAfterSave = runUntil([&] { return logins() >= 2; }, 10s);
            app.controls().close();
        }
        {
            ClientApp app(appDir.string(), clock, &dialogs, &store);
            app.setTimerDivisor(kTimerDivisor);
            EXPECT_TRUE(app.StartUp().ok());
            loginAfterRestart = runUntil([&] { return logins() >= 3; }, 10s);
            app.controls().close();
        }
    }

    ASSERT_TRUE(firstLogin) << "no login with the password from telnet.ini";
    EXPECT_TRUE(loginAfterSave) << "no login after the save";
    EXPECT_TRUE(loginAfterRestart) << "no login with the password from the keyring";
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(parseSettingsFile(iniAfterSave).passwordInFile, "");
    EXPECT_EQ(parseSettingsFile(iniAfterSave).port, ini.port);
    EXPECT_EQ(KeychainSecretStore().readPassword().value(), kSecret);

    const fs::path keyrings = home / ".local/share/keyrings";
    EXPECT_EQ(filesHoldingTheSecret(scratch.path()), std::vector<std::string>{});
    EXPECT_EQ(filesHoldingTheSecret(home, keyrings), std::vector<std::string>{});
    // The keyring file keeps it encrypted, never as it is.
    for (const std::string& file : filesHoldingTheSecret(keyrings)) {
        ADD_FAILURE() << "the password stands readable in " << file;
    }
    for (const char* name : {"stdout.txt", "stderr.txt"}) {
        const std::string text = lowered(test::readFile(wire.file(name)));
        EXPECT_EQ(text.find(lowered(kSecret)), std::string::npos) << name;
        EXPECT_EQ(text.find(lowered(hexOf(kSecret))), std::string::npos) << name;
    }
    // The test looked where the program writes: AW.dat and telnet.ini are there.
    EXPECT_TRUE(fs::exists(runDir / "AW.dat"));
    EXPECT_TRUE(fs::exists(appDir / "telnet.ini"));
}

}  // namespace
}  // namespace lw::e2e
