// [Verlauf] Datenbank and Station: the central server read from its address, a password in the
// file refused without being repeated, the station's name, and the password from outside.
#include "settings/central_options.h"

#include <gtest/gtest.h>

#include <QSysInfo>
#include <QtGlobal>
#include <fstream>
#include <string>
#include <vector>

#include "../support/fake_secret_store.h"
#include "../support/temp_dir.h"
#include "settings/leitwerk_ini.h"

namespace lw {
namespace {

// The tests put a [Verlauf] section into a fresh leitwerk.ini, load it with loadLeitwerkIni and
// compare the resulting central options and the list of problems. A refused server address
// switches the central server off and a refused station name falls back to the machine's host
// name, each with one message, while an empty value is accepted silently. The password takes a
// separate path: centralPassword looks for a credential file in the folder named by
// CREDENTIALS_DIRECTORY first and asks the secret store after that.
LeitwerkIni loadWith(const test::TempDir& dir, const std::string& verlauf) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(dir.file(kLeitwerkIniName), std::ios::binary) << "[Verlauf]\n" << verlauf;
    return loadLeitwerkIni(dir.path().string());
}

TEST(CentralOptions, AddressesOfTheServer) {
    struct Case {
        const char* url;
        const char* host;  // "" : refused, the local store only
        int port;
        const char* user;
        const char* database;
        const char* sslMode;
        // A null pointer means that no message at all is expected.
        const char* problem;  // after "leitwerk.ini [Verlauf] Datenbank "
    };
    const Case cases[] = {
        {"", "", 5432, "", "", "", nullptr},
        {"postgresql://leitstelle@db.example:5433/alarme", "db.example", 5433, "leitstelle",
         "alarme", "", nullptr},
        {"postgres://lw@127.0.0.1/verlauf", "127.0.0.1", 5432, "lw", "verlauf", "", nullptr},
        {"postgresql://lw@db/verlauf?sslmode=require", "db", 5432, "lw", "verlauf", "require",
         nullptr},
        {"postgresql://lw@db/verlauf?sslmode=verify-full", "db", 5432, "lw", "verlauf",
         "verify-full", nullptr},
        {"postgresql://lw@db/verlauf?sslmode=bitte", "", 5432, "", "", "",
         "versteht nur ?sslmode=disable, prefer, require, verify-ca oder verify-full"},
        {"postgresql://lw@db/verlauf?application_name=x", "", 5432, "", "", "",
         "versteht nur ?sslmode=disable, prefer, require, verify-ca oder verify-full"},
        {"mysql://lw@db/verlauf", "", 5432, "", "", "",
         "ist keine Adresse der Form postgresql://benutzer@host:5432/datenbank"},
        {"db.example", "", 5432, "", "", "",
         "ist keine Adresse der Form postgresql://benutzer@host:5432/datenbank"},
        {"postgresql://db/verlauf", "", 5432, "", "", "",
         "ist keine Adresse der Form postgresql://benutzer@host:5432/datenbank"},
        {"postgresql://lw@db:99999/verlauf", "", 5432, "", "", "",
         "ist keine Adresse der Form postgresql://benutzer@host:5432/datenbank"},
        {"postgresql://lw@db", "", 5432, "", "", "",
         "nennt keine Datenbank (postgresql://benutzer@host:5432/datenbank)"},
        {"postgresql://lw@db/a/b", "", 5432, "", "", "",
         "nennt keine Datenbank (postgresql://benutzer@host:5432/datenbank)"},
        {"postgresql://lw:Geheim99@db/verlauf", "", 5432, "", "", "",
         "enthält ein Passwort; es gehört nicht in die Datei, sondern in den Schlüsselbund "
         "(Eintrag Verlauf-Passwort) oder die Zugangsdatei verlauf-passwort"},
        {"mysql://lw:Geheim99@db", "", 5432, "", "", "",
         "enthält ein Passwort; es gehört nicht in die Datei, sondern in den Schlüsselbund "
         "(Eintrag Verlauf-Passwort) oder die Zugangsdatei verlauf-passwort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        test::TempDir dir;
        const LeitwerkIni read = loadWith(dir, std::string("Datenbank=") + c.url + "\n");
        // This refers into read, which therefore has to stay alive for the rest of the loop body.
        const CentralOptions& o = read.central;
        EXPECT_EQ(o.host, c.host);
        EXPECT_EQ(o.enabled(), *c.host != '\0');
        // For a refused address only the empty host and enabled() are checked; the port and the
        // empty texts in those rows fill the table and are not compared.
        if (o.enabled()) {
            EXPECT_EQ(o.port, c.port);
            EXPECT_EQ(o.user, c.user);
            EXPECT_EQ(o.database, c.database);
            EXPECT_EQ(o.sslMode, c.sslMode);
        }
        if (c.problem == nullptr) {
            // Comparing the whole list also catches a second, unexpected message.
            EXPECT_EQ(read.problems, std::vector<std::string>());
        } else {
            EXPECT_EQ(read.problems, std::vector<std::string>{
                                         std::string("leitwerk.ini [Verlauf] Datenbank ") +
                                         c.problem + "; es wird nur der lokale Verlauf geführt"});
        }
        // This runs for all rows, and also after a failed comparison above, because EXPECT does
        // not end the test. A reworded message that quotes the address would be caught here.
        for (const std::string& problem : read.problems) {
            EXPECT_EQ(problem.find("Geheim99"), std::string::npos) << "the password is repeated";
        }
    }
}

TEST(CentralOptions, StationMarksTheRows) {
    // The expected fallback is taken from the machine that runs the test. If it were empty, the
    // rows that fall back could not show that a name was filled in.
    const std::string host = QSysInfo::machineHostName().toStdString();
    ASSERT_FALSE(host.empty());
    struct Case {
        std::string value;
        std::string station;
        bool reported;
    };
    // The limit is inclusive: 64 characters pass and 65 fall back to the host name. In the last
    // row the file holds a backslash and a t inside quotes; it is refused as a control character,
    // so the check applies to the value after the escape is resolved.
    const Case cases[] = {
        {"", host, false},
        {"Wache Nord", "Wache Nord", false},
        {std::string(64, 'x'), std::string(64, 'x'), false},
        {std::string(65, 'x'), host, true},
        {"\"Wache\\tNord\"", host, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        test::TempDir dir;
        const LeitwerkIni read = loadWith(dir, "Station=" + c.value + "\n");
        EXPECT_EQ(read.central.station, c.station);
        if (c.reported) {
            EXPECT_EQ(read.problems, std::vector<std::string>{
                                         "leitwerk.ini [Verlauf] Station ist ungültig (1 bis 64 "
                                         "Zeichen ohne Steuerzeichen), es gilt " +
                                         host});
        } else {
            EXPECT_EQ(read.problems, std::vector<std::string>());
        }
    }
}

TEST(CentralOptions, KeysAreWrittenEmpty) {
    test::TempDir dir;
    // The folder is still empty here. Loading creates leitwerk.ini itself, with both keys present
    // but without values, so the file has to be read after this call.
    const LeitwerkIni read = loadLeitwerkIni(dir.path().string());
    EXPECT_FALSE(read.central.enabled());
    const std::string after = test::readFile(dir.file(kLeitwerkIniName));
    EXPECT_NE(after.find("Datenbank=\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Station=\n"), std::string::npos) << after;
}

TEST(CentralOptions, PasswordFromTheCredentialBeforeTheStore) {
    test::TempDir dir;
    test::FakeSecretStore store;
    ASSERT_TRUE(store.writePassword("aus-dem-speicher").ok());
    // A value inherited from the environment could supply a credential and hide the store, so it
    // is cleared first.
    qunsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(centralPassword(&store).value(), "aus-dem-speicher");
    // No store and no credential is a success with an empty password, not an error.
    EXPECT_EQ(centralPassword(nullptr).value(), "");
    // A store that cannot be read must give an error; an empty password here would look as if none
    // had been set.
    store.available = false;
    const Result<std::string> unreadable = centralPassword(&store);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_NE(unreadable.error().find("Passwort des zentralen Verlaufs nicht lesbar"),
              std::string::npos);

    std::ofstream(dir.file(kCentralPasswordCredential), std::ios::binary) << "vom-dienst\n";
    qputenv("CREDENTIALS_DIRECTORY", QByteArray::fromStdString(dir.path().string()));
    // The store is still unavailable at this point, so a value can only come from the credential,
    // and the store's failure does not get in its way. The line feed written above is gone.
    EXPECT_EQ(centralPassword(&store).value(), "vom-dienst");
    EXPECT_EQ(centralPassword(nullptr).value(), "vom-dienst");
    // The variable belongs to the whole process and would otherwise reach later tests.
    qunsetenv("CREDENTIALS_DIRECTORY");
}

}  // namespace
}  // namespace lw
