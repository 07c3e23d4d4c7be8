// A credential that is no plain file, made with POSIX calls: never opened, refused with its
// name.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "../support/finished_within.h"
#include "../support/temp_dir.h"
#include "settings/credential_file.h"
#include "settings/mqtt_options.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

TEST(CredentialFifo, IsRefusedWithItsName) {
    const test::TempDir dir;
    qputenv("CREDENTIALS_DIRECTORY", QByteArray::fromStdString(dir.path().string()));
    ASSERT_EQ(::mkfifo(dir.file(kMqttPasswordCredential).c_str(), 0600), 0);
    const auto password = test::finishedWithin([] { return mqttPassword(nullptr); }, 5s);
    qunsetenv("CREDENTIALS_DIRECTORY");
    ASSERT_TRUE(password) << "the credential is waited on";
    ASSERT_FALSE(password->ok()) << "logs in without a password, and says why";
    EXPECT_EQ(password->error(),
              "Zugangsdatei mqtt-passwort ist keine normale Datei und wird nicht verwendet");
}

}  // namespace
}  // namespace lw
