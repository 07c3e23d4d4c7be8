// Runs against a real Secret Service: ctest starts it through tools/with-keyring.sh, which
// gives the process a private session bus with an unlocked GNOME Keyring.
#include "settings/secret_store.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#ifdef LW_WITH_KEYRING
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#endif
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// QString in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace lw {
namespace {

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

// A service of its own, so that a run outside the private keyring never touches the real
// entry of the program.
const QString kTestService = QStringLiteral("Leitwerk Telnet-Client Test");

// One entry per test, so that tests cannot see each other's leftovers.
KeychainSecretStore storeForThisTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return KeychainSecretStore(
        kTestService,
        QString::fromStdString(std::string(info->test_suite_name()) + "." + info->name()));
}

class SecretStoreInKeyring : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            GTEST_SKIP() << "no session bus; run through tools/with-keyring.sh (ctest does)";
        }
    }
};

TEST_F(SecretStoreInKeyring, NoEntryReadsAsEmpty) {
    auto store = storeForThisTest();
    const SecretRead read = store.readPassword();
    EXPECT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), "");
}

struct PasswordCase {
    const char* name;
    std::string password;
};

void PrintTo(const PasswordCase& c, std::ostream* os) {
    *os << c.name;
}

class SecretStoreRoundTrip : public SecretStoreInKeyring,
                             public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(SecretStoreRoundTrip, ReadsBackWhatWasWritten) {
    auto store = storeForThisTest();
    const SecretWrite written = store.writePassword(GetParam().password);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();

    // A second store object finds it too: the entry lives in the keyring, not in the object.
    auto other = storeForThisTest();
    const SecretRead read = other.readPassword();
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), GetParam().password);
}

std::string allHighBytes() {
    std::string bytes;
    for (int c = 0x80; c <= 0xFF; ++c) {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, SecretStoreRoundTrip,
                         ::testing::Values(PasswordCase{"Ascii", "geheim123"},
                                           PasswordCase{"Umlaut", "Gr\xFCn\xDF"},  // Grünß
                                           PasswordCase{"AllHighBytes", allHighBytes()},
                                           PasswordCase{"BlanksAndSymbols", " a b\t%s\\\"' "},
                                           PasswordCase{"NulByte", "a\0b"s}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SecretStoreInKeyring, WriteReplacesTheEntry) {
    auto store = storeForThisTest();
    ASSERT_TRUE(store.writePassword("alt-und-lang").ok());
    ASSERT_TRUE(store.writePassword("neu").ok());
    const SecretRead read = store.readPassword();
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), "neu");
}

TEST_F(SecretStoreInKeyring, EmptyPasswordClearsTheEntry) {
    auto store = storeForThisTest();
    ASSERT_TRUE(store.writePassword("geheim").ok());
    const SecretWrite cleared = store.writePassword("");
    ASSERT_TRUE(cleared.ok()) << cleared.error().toStdString();
    const SecretRead read = store.readPassword();
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), "");

    // Clearing again, with no entry left, is fine as well.
    const SecretWrite again = store.writePassword("");
    EXPECT_TRUE(again.ok()) << again.error().toStdString();
}

TEST_F(SecretStoreInKeyring, EntriesOfOtherKeysAreLeftAlone) {
    KeychainSecretStore first(kTestService, QStringLiteral("Separate.Erster"));
    KeychainSecretStore second(kTestService, QStringLiteral("Separate.Zweiter"));
    ASSERT_TRUE(first.writePassword("eins").ok());
    ASSERT_TRUE(second.writePassword("zwei").ok());
    ASSERT_TRUE(second.writePassword("").ok());
    EXPECT_EQ(first.readPassword().value(), "eins");
}

#ifdef LW_WITH_KEYRING
// ---- locked keyring ----
// A locked keyring cannot be unlocked again without a prompt, so this case locks a keyring of
// its own: it runs this program once more under tools/with-keyring.sh, and that run does the
// checks.

void lockDefaultKeyring() {
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QString root = QStringLiteral("/org/freedesktop/secrets");
    const QString iface = QStringLiteral("org.freedesktop.Secret.Service");
    QDBusMessage alias =
        QDBusMessage::createMethodCall(service, root, iface, QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = QDBusConnection::sessionBus().call(alias);
    ASSERT_TRUE(collection.isValid()) << collection.error().message().toStdString();
    QDBusMessage lock =
        QDBusMessage::createMethodCall(service, root, iface, QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.value()});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
}

TEST(SecretStoreLockedKeyring, IsReportedNotTakenAsEmpty) {
    if (!qEnvironmentVariableIsSet("LW_IN_LOCKED_KEYRING")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LW_IN_LOCKED_KEYRING"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(LW_WITH_KEYRING),
                    {QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=SecretStoreLockedKeyring.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    const QString locked = QStringLiteral("Passwortspeicher gesperrt");
    KeychainSecretStore store(kTestService, QStringLiteral("Gesperrt"));
    ASSERT_TRUE(store.writePassword("geheim").ok());
    lockDefaultKeyring();

    const auto start = Clock::now();
    const SecretRead read = store.readPassword();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_FALSE(read.ok()) << "a locked entry must not read as an empty password";
    EXPECT_EQ(read.error(), locked);

    const SecretWrite written = store.writePassword("neu");
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.error(), locked);
    const SecretWrite cleared = store.writePassword("");
    EXPECT_FALSE(cleared.ok()) << "clearing must not report success and keep the old password";
    EXPECT_EQ(cleared.error(), locked);

    // Nothing stored under this key: that is no password, locked or not.
    KeychainSecretStore never(kTestService, QStringLiteral("Nie.Geschrieben"));
    const SecretRead none = never.readPassword();
    EXPECT_TRUE(none.ok()) << none.error().toStdString();
    EXPECT_EQ(none.value(), "");
}
#endif

// ---- no usable store ----
// The session bus connection is made once per process and then kept, so every case runs in
// a fresh process of this program (gtest's "threadsafe" death-test style re-runs it) with its
// own bus address. The child reports through its exit code and stderr.

struct Outcome {
    bool ok;
    QString error;
    Clock::duration elapsed;
};

template <class Call>
Outcome timed(Call call, KeychainSecretStore& store) {
    const auto start = Clock::now();
    const auto result = call(store);
    return {result.ok(), result.ok() ? QString() : result.error(), Clock::now() - start};
}

// 0 when a read and a write both failed with the expected reason in bounded time.
int bothCallsFail(KeychainSecretStore& store, const QString& reason, Clock::duration limit) {
    int status = 0;
    const Outcome outcomes[] = {
        timed([](KeychainSecretStore& s) { return s.readPassword(); }, store),
        timed([](KeychainSecretStore& s) { return s.writePassword("geheim"); }, store),
    };
    for (const Outcome& o : outcomes) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(o.elapsed).count();
        if (o.ok || o.error != reason || o.elapsed > limit) {
            std::fprintf(stderr, "ok=%d error=\"%s\" after %lld ms\n", o.ok ? 1 : 0,
                         o.error.toStdString().c_str(), static_cast<long long>(ms));
            status = 1;
        }
    }
    std::fflush(stderr);
    return status;
}

class SecretStoreWithoutService : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SecretStoreWithoutService, FailsQuicklyWhenTheBusIsGone) {
    EXPECT_EXIT(
        {
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lw-test-bus", 1);
            KeychainSecretStore store(kTestService, QStringLiteral("Ohne.Bus"), 3000);
            std::_Exit(bothCallsFail(store, QStringLiteral("Passwortspeicher nicht erreichbar"),
                                     std::chrono::milliseconds(1500)));
        },
        ::testing::ExitedWithCode(0), "");
}

// A bus that accepts the connection and then never answers, as a store waiting for a
// prompt nobody sees: the call must give up after its timeout.
TEST_F(SecretStoreWithoutService, GivesUpWhenTheStoreDoesNotAnswer) {
    EXPECT_EXIT(
        {
            char dir[] = "/tmp/lw-silent-bus.XXXXXX";
            if (::mkdtemp(dir) == nullptr) {
                std::_Exit(2);
            }
            const std::string path = std::string(dir) + "/bus";
            const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                ::listen(listener, 8) != 0) {
                std::_Exit(3);
            }
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
            KeychainSecretStore store(kTestService, QStringLiteral("Stummer.Bus"), 300);
            const int status = bothCallsFail(
                store, QStringLiteral("Passwortspeicher antwortet nicht (Zeitüberschreitung)"),
                std::chrono::milliseconds(1500));
            ::close(listener);
            ::unlink(path.c_str());
            ::rmdir(dir);
            // _Exit: the abandoned jobs must not meet the teardown of the process.
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lw
