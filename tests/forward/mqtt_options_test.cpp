// [MQTT] in leitwerk.ini: defaults written where missing, the user's values read; a client id
// of its own per host and folder unless the user gave one; the password from the service
// manager's credential before the store.
#include "settings/mqtt_options.h"

#include <gtest/gtest.h>

#include <QSysInfo>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "../support/fake_secret_store.h"
#include "../support/temp_dir.h"
#include "settings/leitwerk_ini.h"

namespace lw {
namespace {

// Writes the file in binary, so line ends stay as given. The temporary stream is closed at the end
// of its statement, so the contents are on disk before loading starts.
MqttOptions load(const test::TempDir& dir, const char* before) {
    if (before != nullptr) {
        std::ofstream(dir.file(kLeitwerkIniName), std::ios::binary) << before;
    }
    return loadLeitwerkIni(dir.path().string()).mqtt;
}

TEST(MqttOptions, ReadsTheSectionAndWritesWhatIsMissing) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        MqttOptions expected;
    };
    // The values follow the order of the members: server, port, user, TLS, CA file, prefix, client
    // id, queue limit. An empty client id stands for the derived one, which depends on the
    // temporary folder and cannot be written in the table. In the last case "ja" counts as on, and
    // the keys left out take their defaults, such as port 1883.
    const Case cases[] = {
        {"no file: forwarding off", nullptr, {"", 1883, "", false, "", "leitwerk", "", 100000}},
        {"all set",
         "[MQTT]\nServer=broker.lan\nPort=8883\nBenutzer=wache\nTLS=1\nCADatei=/etc/ca.pem\n"
         "Praefix=wache/nord\nClientId=lw-1\nWarteschlange=500\n",
         {"broker.lan", 8883, "wache", true, "/etc/ca.pem", "wache/nord", "lw-1", 500}},
        {"blanks around, empty texts keep the defaults",
         "[MQTT]\nServer= 10.0.0.2 \nTLS=ja\nPraefix=\nClientId=\n",
         {"10.0.0.2", 1883, "", true, "", "leitwerk", "", 100000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const MqttOptions o = load(dir, c.before);
        const MqttOptions& e = c.expected;
        EXPECT_EQ(o.server, e.server);
        EXPECT_EQ(o.port, e.port);
        EXPECT_EQ(o.user, e.user);
        EXPECT_EQ(o.tls, e.tls);
        EXPECT_EQ(o.caFile, e.caFile);
        EXPECT_EQ(o.prefix, e.prefix);
        EXPECT_EQ(o.clientId,
                  e.clientId.empty() ? derivedMqttClientId(dir.path().string()) : e.clientId);
        EXPECT_EQ(o.queueLimit, e.queueLimit);
        const std::string after = test::readFile(dir.file(kLeitwerkIniName));
        // Loading also completes the file, so each key must be there afterwards, whether the user
        // wrote it or not.
        for (const char* key : {"Server=", "Port=", "Benutzer=", "TLS=", "CADatei=", "Praefix=",
                                "ClientId=", "Warteschlange="}) {
            EXPECT_NE(after.find(key), std::string::npos) << key << "\n" << after;
        }
        // The first letter and the ending are left out, so that "Passwort" and "password" are both
        // found.
        EXPECT_EQ(after.find("asswor"), std::string::npos) << "no password in the file";
    }
}

TEST(MqttOptions, ClientIdIsOwnPerHostAndFolderAndNeverWrittenForTheUser) {
    test::TempDir one;
    test::TempDir two;
    const std::string id = derivedMqttClientId(one.path().string());
    // The host part may be empty, but the eight hex digits at the end are required.
    EXPECT_TRUE(std::regex_match(id, std::regex("leitwerk-[A-Za-z0-9-]*-[0-9a-f]{8}"))) << id;
    // "leitwerk-", the second dash and the eight digits take 18 characters, which leaves at most
    // five for the host.
    EXPECT_LE(id.size(), 23U) << "brokers of MQTT 3.1 take no more";
    // Both ids come from the same host, so the difference has to come from the folder.
    EXPECT_NE(derivedMqttClientId(two.path().string()), id);
    // The path is brought to one form first; otherwise starting the program with another spelling
    // would log in under a different id.
    EXPECT_EQ(derivedMqttClientId(one.path().string() + "/./"), id)
        << "the folder, not its spelling";

    struct Case {
        const char* name;
        std::string before;
        std::string expected;        // empty: the derived one
        std::string expectedInFile;  // what ClientId= holds afterwards
    };
    // Built here from the host name and not taken from the function under test, so that the
    // comparison at the end means something. Cut at 23 characters, it keeps up to 14 of the host
    // name after "leitwerk-".
    const std::string legacy = "leitwerk-" + QSysInfo::machineHostName().toStdString();
    // This host's old default counts as not set, and its entry in the file is emptied. An old
    // default naming another host cannot be told from a name the user chose, so it stays.
    const Case cases[] = {
        {"not there", "[MQTT]\nServer=b\n", "", ""},
        {"empty", "[MQTT]\nClientId=\n", "", ""},
        {"the default of older versions", "[MQTT]\nClientId=" + legacyMqttClientId() + "\n", "",
         ""},
        {"the user's own", "[MQTT]\nClientId=wache-nord\n", "wache-nord", "wache-nord"},
        {"the old default of another host, in a copied file",
         "[MQTT]\nClientId=leitwerk-anderer-rechner\n", "leitwerk-anderer-rechner",
         "leitwerk-anderer-rechner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const MqttOptions o = load(dir, c.before.c_str());
        EXPECT_EQ(o.clientId,
                  c.expected.empty() ? derivedMqttClientId(dir.path().string()) : c.expected);
        const std::string after = test::readFile(dir.file(kLeitwerkIniName));
        // The line end is part of the search. With nothing expected in the file it demands
        // "ClientId=" with an empty value, where a bare "ClientId=" would match any entry.
        EXPECT_NE(after.find("ClientId=" + c.expectedInFile + "\n"), std::string::npos) << after;
        // The derived id must stay out of the file: once written, it would look like the user's
        // own choice and go along when the folder is copied to another host.
        EXPECT_EQ(after.find(derivedMqttClientId(dir.path().string())), std::string::npos) << after;
    }
    EXPECT_EQ(legacyMqttClientId(), legacy.substr(0, 23));
}

TEST(MqttOptions, ArtenNamesTheKindsForwarded) {
    // An invalid word discards the whole list: "zvei,fmss" does not leave zvei alone but turns on
    // all three kinds and is reported. A list that is valid but short, like "fms", is taken as it
    // stands.
    const struct {
        const char* name;
        const char* value;  // nullptr: no key
        bool zvei, fms, pocsag;
        bool written;   // the default written to the file
        bool reported;  // an invalid value, said at the start
    } cases[] = {
        {"missing: every kind, written", nullptr, true, true, true, true, false},
        {"two of them", "zvei,pocsag", true, false, true, false, false},
        {"blanks and case", " FMS , Pocsag ", false, true, true, false, false},
        {"one", "fms", false, true, false, false, false},
        {"nothing known: every kind rather than none", "sirene", true, true, true, false, true},
        {"a word mistyped: every kind rather than too few", "zvei,fmss", true, true, true, false,
         true},
        {"empty: every kind rather than none", "", true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("leitwerk.ini");
        std::ofstream(path, std::ios::binary)
            << "[MQTT]\nServer=b\n"
            << (c.value ? std::string("Arten=") + c.value + "\n" : "");
        const LeitwerkIni read = loadLeitwerkIni(dir.path().string());
        const MqttOptions& o = read.mqtt;
        EXPECT_EQ(read.problems.size(), c.reported ? 1U : 0U);
        if (c.reported) {
            // The message quotes the value as the user wrote it, also when it is empty, and names
            // the list used instead.
            EXPECT_EQ(read.problems[0], std::string("leitwerk.ini [MQTT] Arten=") + c.value +
                                            " ist ungültig (eins oder mehrere von zvei, fms, "
                                            "pocsag), es gilt zvei,fms,pocsag");
        }
        EXPECT_EQ(o.zvei, c.zvei);
        EXPECT_EQ(o.fms, c.fms);
        EXPECT_EQ(o.pocsag, c.pocsag);
        // The line ends on both sides make this match the whole entry. It must appear only where
        // the key was missing: an invalid value is reported but left in the file for the user to
        // correct.
        EXPECT_EQ(test::readFile(path).find("\nArten=zvei,fms,pocsag\n") != std::string::npos,
                  c.written)
            << test::readFile(path);
    }
}

TEST(MqttOptions, HomeAssistantIsOffUnlessSwitchedOn) {
    // Unlike the kinds above, where an unclear value turns everything on, an unclear value here
    // leaves the feature off; it is reported all the same.
    const struct {
        const char* name;
        const char* value;  // nullptr: no key
        bool on;
        bool reported;
    } cases[] = {
        {"missing: off, written", nullptr, false, false},
        {"1", "1", true, false},
        {"ja", "ja", true, false},
        {"0", "0", false, false},
        {"unclear: off, said", "vielleicht", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file(kLeitwerkIniName);
        std::ofstream(path, std::ios::binary)
            << "[MQTT]\nServer=b\n"
            << (c.value ? std::string("HomeAssistant=") + c.value + "\n" : "");
        const LeitwerkIni read = loadLeitwerkIni(dir.path().string());
        EXPECT_EQ(read.mqtt.homeAssistant, c.on);
        // Stops the test on a wrong count, since problems[0] is read next.
        ASSERT_EQ(read.problems.size(), c.reported ? 1U : 0U);
        if (c.reported) {
            EXPECT_NE(read.problems[0].find("HomeAssistant=vielleicht"), std::string::npos)
                << read.problems[0];
        }
        if (c.value == nullptr) {
            EXPECT_NE(test::readFile(path).find("HomeAssistant=0"), std::string::npos)
                << test::readFile(path);
        }
    }
}

TEST(MqttOptions, PasswordFromTheCredentialBeforeTheStore) {
    test::TempDir dir;
    test::FakeSecretStore store;
    ASSERT_TRUE(store.writePassword("aus-dem-speicher").ok());
    // The environment of the test run may carry this variable, and a credential found there would
    // win over the store.
    unsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_EQ(mqttPassword(&store).value(), "aus-dem-speicher");
    // No store at all is not an error: the result is an empty password.
    EXPECT_EQ(mqttPassword(nullptr).value(), "");
    store.available = false;
    // A store that cannot be reached gives an error and not an empty password, so the caller can
    // tell it from a password that was never set.
    const Result<std::string> unreadable = mqttPassword(&store);
    ASSERT_FALSE(unreadable.ok()) << "logs in without a password, and says why";
    EXPECT_NE(unreadable.error().find("nicht erreichbar"), std::string::npos);

    // The line end belongs to the file and not to the password; the value expected below is
    // without it.
    std::ofstream(dir.file(kMqttPasswordCredential), std::ios::binary) << "vom-dienst\n";
    setenv("CREDENTIALS_DIRECTORY", dir.path().c_str(), 1);
    // The store is still unavailable here, so this succeeds only because the credential is used
    // without needing the store.
    EXPECT_EQ(mqttPassword(&store).value(), "vom-dienst");
    EXPECT_EQ(mqttPassword(nullptr).value(), "vom-dienst");
    // Environment variables belong to the whole process, so one left set would reach tests that
    // run later, pointing to a folder that is gone.
    unsetenv("CREDENTIALS_DIRECTORY");
}

}  // namespace
}  // namespace lw
