// Credentials the service manager hands over in $CREDENTIALS_DIRECTORY.
#include "settings/credential_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <fstream>
#include <optional>
#include <string>

#include "../support/temp_dir.h"

namespace lw {
namespace {

// Each test gets its own credentials folder, announced through CREDENTIALS_DIRECTORY before the
// body runs and withdrawn afterwards, because the environment is shared by the whole process. The
// tests write files there and read them back by name with readCredential. Its result has three
// outcomes: a value, success without a value, or an error.
class CredentialFileTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Built from dir, so it has to be declared after it: members are initialised in order of
    // declaration.
    std::string folder = (dir.path() / "credentials").string();

    CredentialFileTest() {
        std::filesystem::create_directory(folder);
        qputenv("CREDENTIALS_DIRECTORY", QByteArray::fromStdString(folder));
    }
    ~CredentialFileTest() override { qunsetenv("CREDENTIALS_DIRECTORY"); }

    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(CredentialFileTest, ReadsTheFileWithoutItsLineEnd) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string value;
    };
    // Line ends are cut only at the end, however many there are: "geheim\n\r\n" loses all three
    // bytes, "ge\nheim\n" only the last. The row with NUL passes its length, 4, because a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"bare", "geheim", "geheim"},
        {"LF from echo", "geheim\n", "geheim"},
        {"CR LF from an editor on Windows", "geheim\r\n", "geheim"},
        {"several line ends", "geheim\n\r\n", "geheim"},
        {"blanks are part of it", " ge heim \n", " ge heim "},
        {"a line break inside stays", "ge\nheim\n", "ge\nheim"},
        {"NUL and high bytes stay", std::string("g\0\xE4h", 4), std::string("g\0\xE4h", 4)},
        {"empty", "", ""},
        {"largest", std::string(4096, 'x'), std::string(4096, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(folder + "/funkwart-passwort", c.bytes);
        // An empty file must give a present but empty value, which differs from no credential.
        EXPECT_EQ(readCredential("funkwart-passwort").value(), std::optional<std::string>(c.value));
    }
}

TEST_F(CredentialFileTest, NothingWhereNoCredentialIsGiven) {
    write(folder + "/funkwart-passwort", "geheim\n");
    // A file beside the folder, reachable only by a path in the name.
    write(dir.file("draussen"), "fremd\n");
    // One byte above the 4096 that the test before accepts.
    write(folder + "/zu-gross", std::string(4097, 'x'));
    std::filesystem::create_directory(folder + "/ordner");
    for (const char* name : {"mqtt-passwort", "", "../draussen", "..\\draussen", "/etc/passwd",
                             "zu-gross", "ordner"}) {
        SCOPED_TRACE(name);
        // A folder of that name is refused with a message (see CredentialFifo); either way no
        // value.
        const Result<std::optional<std::string>> read = readCredential(name);
        // Even an empty string as value would fail here.
        EXPECT_TRUE(!read || !*read);
    }
    qunsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(readCredential("funkwart-passwort").value(), std::nullopt)
        << "no credentials folder set";
    // Set but empty counts the same as not set.
    qputenv("CREDENTIALS_DIRECTORY", QByteArray());
    EXPECT_EQ(readCredential("funkwart-passwort").value(), std::nullopt) << "an empty folder name";
}

}  // namespace
}  // namespace lw
