#include "settings/settings_handlers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "../support/client_fixture.h"
#include "settings/settings_file.h"

namespace lw {
namespace {

// Builds the expected file text by hand instead of calling the writer, so a change of the file
// format shows up as a failure here.
class SettingsTest : public test::ClientFixture {
  protected:
    std::string iniPath() const { return dir.file("telnet.ini"); }
    // Binary mode keeps CR LF and odd bytes as given. The temporary stream closes at the end of
    // the statement, so the bytes are on disk before the client starts.
    void writeIni(const std::string& bytes) { std::ofstream(iniPath(), std::ios::binary) << bytes; }
    // Pads the value with spaces to 20 columns: "9333" gets 16 of them. A value of 20 or more
    // characters gets none, since the unsigned subtraction would otherwise wrap around to a huge
    // count.
    static std::string line(const std::string& value, const std::string& comment) {
        return value + std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + comment +
               "\r\n";
    }
    std::string exampleBody(const std::string& password = "", const std::string& save = "0") {
        return line("127.0.0.1", "//IP-Adr. Server") + line("9333", "//Port FUNKWART") +
               line("wache1", "//User") + line(password, "//Passwort") +
               line("1", "//autom. Start (0=nein)") + line("0", "//minimiert (0=nein)") +
               line(save, "//speichern (0=nein)") +
               line("110", "//ZVEI,FMS,Pocsag (111 alle EIN, 100 ZVEI EIN)");
    }
    // The backslash is part of the format and stands there on systems with other path separators
    // too. The time has to agree with the fixture's clock, which also stamps the start line in
    // AW.dat.
    std::string header() const {
        return dir.path().string() + "\\TELNET.INI 13.12.2026/08:15:00\r\n";
    }
};

TEST_F(SettingsTest, SaveWritesTheFileLineByLine) {
    start();
    w().edIP->setText(" 127.0.0.1 ");
    w().edPort->setText("9333");
    w().edUser->setText("wache1");
    w().edPasswort->setText("geheim");
    w().chkStart->setChecked(true);
    w().chkZVEI->setChecked(true);
    w().chkFMS->setChecked(true);
    EXPECT_TRUE(app->settings().cmdTelnetSpeichern_Click().ok());
    EXPECT_EQ(test::readFile(iniPath()),
              header() + exampleBody() + line("", "//Fernsteuerung FMS-Kennung"));
    EXPECT_EQ(store.password, "geheim");
    EXPECT_TRUE(dialogs.errors.empty());
    // The save reloads: autostart armed again, supervision on.
    EXPECT_TRUE(w().tmrNeustart->isActive());
    EXPECT_TRUE(w().tmrOK->isActive());
}

TEST_F(SettingsTest, LoadCarriesTheFileIntoFieldsAndSwitches) {
    writeIni(header() + exampleBody("", "1") + line("62350007", "//Fernsteuerung FMS-Kennung"));
    store.password = "ausdemspeicher";
    start();
    EXPECT_EQ(w().edIP->text(), "127.0.0.1");
    EXPECT_EQ(w().edPort->text(), "9333");
    EXPECT_EQ(w().edUser->text(), "wache1");
    EXPECT_EQ(w().edPasswort->text(), "ausdemspeicher");
    EXPECT_TRUE(w().chkStart->isChecked());
    EXPECT_TRUE(w().tmrNeustart->isActive());  // autostart armed the connect
    // Autostart only arms the timer; no connect step has been taken yet when the start returns.
    EXPECT_EQ(state().ConnectStep, 0);
    EXPECT_EQ(state().SaveFlag, 1);
    // A loaded switch shows as the highlight, while the check mark stays off. Code that wants to
    // know whether logging is on must not go by isChecked.
    EXPECT_TRUE(w().chkSave->Highlighted());
    EXPECT_FALSE(w().chkSave->isChecked());
    EXPECT_EQ(state().ZveiFilter, 1);
    EXPECT_EQ(state().FmsFilter, 1);
    EXPECT_EQ(state().PocsagFilter, 0);
    EXPECT_TRUE(w().chkZVEI->Highlighted());
    EXPECT_FALSE(w().chkPocsag->Highlighted());
    EXPECT_EQ(state().RemoteControlId, "62350007");
    EXPECT_TRUE(w().tmrOK->isActive());
    // Logging on: the start line went to AW.dat, after an empty line, and not to the list.
    EXPECT_EQ(
        test::readFile(dir.file("AW.dat")),
        "\r\n  Start Leitwerk Telnet-Client f. FUNKWART - V:24092010 13.12.2026 08:15:00\r\n");
    EXPECT_EQ(w().lbA1->entryCount(), 0u);
}

TEST_F(SettingsTest, ShortEmptyAndOddFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        int zvei, fms, pocsag;
        const char* ip;
    };
    const Case cases[] = {
        {"empty", "", 0, 0, 0, ""},
        {"header only", "x\r\n", 0, 0, 0, ""},
        {"two lines, LF only", "x\n10.0.0.7\n", 0, 0, 0, "10.0.0.7"},
        {"line 9 101", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n101\r\n", 1, 0, 1, ""},
        {"line 9 1", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n1\r\n", 1, 0, 0, ""},
        {"line 9 2", "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n212\r\n", 0, 1, 0, ""},
        {"binary", std::string("\0\xFF\x80\r\n\x01\x02", 7), 0, 0, 0, "\x01\x02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.bytes);
        start();
        EXPECT_EQ(w().edIP->text(), c.ip);
        EXPECT_EQ(state().ZveiFilter, c.zvei);
        EXPECT_EQ(state().FmsFilter, c.fms);
        EXPECT_EQ(state().PocsagFilter, c.pocsag);
        EXPECT_FALSE(w().chkStart->isChecked());
        EXPECT_FALSE(w().tmrNeustart->isActive());
        EXPECT_TRUE(w().tmrOK->isActive());
        // Even an empty file counts as settings that exist: no first-run question, and supervision
        // runs.
        EXPECT_TRUE(dialogs.questions.empty());
    }
}

TEST_F(SettingsTest, ValuesOfFifteenCharactersSurviveLongerOnesAreCut) {
    start();
    w().edUser->setText("abcdefghijklmno");
    // Sixteen characters, one more than is kept, so the final "p" is lost. The user name above has
    // exactly 15 and stays whole.
    w().edIP->setText("abcdefghijklmnop");
    EXPECT_TRUE(app->settings().SaveSettings().ok());
    EXPECT_EQ(w().edUser->text(), "abcdefghijklmno");
    EXPECT_EQ(w().edIP->text(), "abcdefghijklmno");
}

TEST_F(SettingsTest, FirstRunQuestion) {
    app = std::make_unique<ClientApp>(dir.path().string(), clock, &dialogs, &store);
    // Has to be set before StartUp, which asks the question itself. Declining is no error: StartUp
    // succeeds, but the client has ended and no file was made.
    dialogs.answerYes = false;
    ASSERT_TRUE(app->StartUp().ok());
    EXPECT_TRUE(app->ended());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "INFO|Verbindung zu FUNKWART einrichten\r\rJetzt einrichten?");
    EXPECT_EQ(dialogs.choices, std::vector<QString>{"Verbindung einrichten|Beenden"})
        << "buttons that say what they do";

    start();  // answered Yes
    EXPECT_FALSE(app->ended());
    EXPECT_TRUE(w().windowEnabled());
    EXPECT_EQ(w().edIP->text(), "127.0.0.1");
    EXPECT_EQ(w().edUser->text(), "User");
    // The suggested values stand only in the fields. Until they are saved there is no file, and
    // supervision stays off.
    EXPECT_FALSE(w().tmrOK->isActive());
    EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

TEST_F(SettingsTest, PasswordInTheFileIsUsedAndMovedToTheStore) {
    writeIni(header() + exampleBody("altes-pw"));
    start();
    EXPECT_EQ(w().edPasswort->text(), "altes-pw");
    state().SaveFlag = 1;
    EXPECT_TRUE(app->settings().SaveSettings().ok());
    EXPECT_EQ(store.password, "altes-pw");
    const std::string ini = test::readFile(iniPath());
    EXPECT_EQ(ini.find("altes-pw"), std::string::npos);
    EXPECT_NE(ini.find(line("", "//Passwort")), std::string::npos);
    // Logging survives the save.
    EXPECT_NE(ini.find(line("1", "//speichern (0=nein)")), std::string::npos);
    EXPECT_EQ(state().SaveFlag, 1);
    EXPECT_EQ(w().edPasswort->text(), "altes-pw");
    // Looks through the whole folder, so a copy of the password in the log or in a leftover
    // temporary file would be found as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(test::readFile(entry.path().string()).find("altes-pw"), std::string::npos)
            << entry.path();
    }
}

TEST_F(SettingsTest, UnavailableStoreKeepsThePasswordForThisRunAndSaysWhy) {
    writeIni(header() + exampleBody());
    store.available = false;
    start();
    EXPECT_EQ(w().edPasswort->text(), "");
    EXPECT_EQ(info(), "Passwort nicht geladen: Passwortspeicher nicht erreichbar");

    w().edPasswort->setText("geheim");
    EXPECT_TRUE(app->settings().SaveSettings().ok());
    // The reload after the save finds the password neither in the store nor in the file, yet the
    // typed one must stay in the field.
    EXPECT_EQ(w().edPasswort->text(), "geheim");
    EXPECT_EQ(info(), "Passwort nicht gespeichert: Passwortspeicher nicht erreichbar");
    EXPECT_EQ(test::readFile(iniPath()).find("geheim"), std::string::npos);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0],
              "Das Passwort wurde nicht im Passwortspeicher gespeichert (Passwortspeicher nicht "
              "erreichbar).\n\nEs gilt nur bis zum Programmende.\n\nBitte den Passwortspeicher "
              "(Schlüsselbund) entsperren oder einrichten und die Einstellungen erneut "
              "speichern.");
}

// Without a store the password must not get lost on the way from an older file to the store:
// line 5 stays as it stood, and the box says where the password is now.
TEST_F(SettingsTest, UnavailableStoreLeavesLineFiveAsItStood) {
    // lineFiveAfter is the whole line without its line end, and said is only a part of the
    // message. entered equals passwordAfterRestart just where the file already held the entered
    // password.
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: the first save
        std::string entered;
        std::string lineFiveAfter;
        std::string passwordAfterRestart;
        const char* said;
    };
    const Case cases[] = {
        {"password in the file, unchanged", header() + exampleBody("altes-pw"), "altes-pw",
         "altes-pw            //Passwort", "altes-pw",
         "Es bleibt wie bisher in telnet.ini stehen."},
        {"password in the file, another one entered", header() + exampleBody("altes-pw"), "neu-pw",
         "altes-pw            //Passwort", "altes-pw",
         "In telnet.ini bleibt das bisherige Passwort stehen; das eingegebene gilt nur bis zum "
         "Programmende."},
        {"hand-edited line 5 with LF ends", "h\n1.2.3.4\n9333\nwache1\n altes-pw       //PW x\n1\n",
         "altes-pw", " altes-pw       //PW x", "altes-pw",
         "Es bleibt wie bisher in telnet.ini stehen."},
        {"no password in the file", header() + exampleBody(), "neu-pw",
         "                    //Passwort", "", "Es gilt nur bis zum Programmende."},
        {"file of four lines", "h\r\n1.2.3.4\r\n9333\r\nwache1\r\n", "neu-pw",
         "                    //Passwort", "", "Es gilt nur bis zum Programmende."},
        {"first save", std::nullopt, "neu-pw", "                    //Passwort", "",
         "Es gilt nur bis zum Programmende."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file of the round before; the first-save case depends on there being
        // none.
        std::filesystem::remove(iniPath());
        if (c.file) {
            writeIni(*c.file);
        }
        store.available = false;
        start();
        // Leaves only the messages of the save to be counted below.
        dialogs.errors.clear();
        w().edIP->setText("10.0.0.9");
        w().edPasswort->setText(c.entered);
        EXPECT_TRUE(app->settings().cmdTelnetSpeichern_Click().ok());

        const std::string ini = test::readFile(iniPath());
        EXPECT_EQ(passwordLineOf(ini), c.lineFiveAfter);
        EXPECT_EQ(parseSettingsFile(ini).ip, "10.0.0.9");  // the rest is saved
        if (c.entered != c.passwordAfterRestart) {
            EXPECT_EQ(ini.find(c.entered), std::string::npos) << "new password in the clear";
        }
        EXPECT_EQ(w().edPasswort->text(), c.entered);
        ASSERT_EQ(dialogs.errors.size(), 1u);
        EXPECT_TRUE(dialogs.errors[0].contains(c.said)) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains("Schlüsselbund"));

        start();
        EXPECT_EQ(w().edPasswort->text(), c.passwordAfterRestart);
    }
}

// Asked to store the password, it notes whether telnet.ini still carried it at that moment.
class WatchingStore final : public SecretStore {
  public:
    explicit WatchingStore(std::string iniPath) : m_iniPath(std::move(iniPath)) {}
    SecretRead readPassword() override { return password; }
    SecretWrite writePassword(const std::string& value) override {
        // Reads the file before taking the value, so the note shows the disk as it was when the
        // call came. An empty note would mean that the file had dropped the password first. A
        // further write replaces the note.
        passwordInFileWhenWritten = parseSettingsFile(test::readFile(m_iniPath)).passwordInFile;
        password = value;
        return {};
    }
    std::string password;
    std::string passwordInFileWhenWritten;

  private:
    std::string m_iniPath;
};

// A save cut short between its two steps must not leave the password nowhere: the store
// takes it before the file is written without it.
TEST_F(SettingsTest, PasswordGoesToTheStoreBeforeTheFileDropsIt) {
    writeIni(header() + exampleBody("altes-pw"));
    WatchingStore watching(iniPath());
    app = std::make_unique<ClientApp>(dir.path().string(), clock, &dialogs, &watching);
    ASSERT_TRUE(app->StartUp().ok());
    EXPECT_TRUE(app->settings().SaveSettings().ok());
    EXPECT_EQ(watching.passwordInFileWhenWritten, "altes-pw");
    EXPECT_EQ(watching.password, "altes-pw");
    EXPECT_EQ(parseSettingsFile(test::readFile(iniPath())).passwordInFile, "");
    EXPECT_TRUE(dialogs.errors.empty());
    app.reset();  // before the store it uses
}

// A password from the service manager stands in the field whatever line 5 and the store hold,
// and the store is not asked: a machine without a desktop has none to ask.
TEST_F(SettingsTest, FixedPasswordWinsOverFileAndStore) {
    for (const std::string inFile : {"", "altes-pw"}) {
        SCOPED_TRACE("line 5: \"" + inFile + "\"");
        writeIni(header() + exampleBody(inFile));
        // If the client did ask the store, the refusal would appear in the info line, which is
        // checked below.
        store.available = false;
        app = std::make_unique<ClientApp>(dir.path().string(), clock, &dialogs, &store, face);
        // Must come before StartUp, which fills the password field.
        app->setFixedPassword("dienst-pw");
        ASSERT_TRUE(app->StartUp().ok());
        EXPECT_EQ(w().edPasswort->text(), "dienst-pw");
        EXPECT_EQ(info().find("Passwort"), std::string::npos) << info();
        EXPECT_EQ(parseSettingsFile(test::readFile(iniPath())).passwordInFile, inFile);
        app.reset();
    }
}

TEST_F(SettingsTest, UnreadableFileIsAStartUpError) {
    // A folder of that name exists but cannot be read as a file. It must not pass for a missing
    // file, which would bring up the first-run question.
    std::filesystem::create_directory(iniPath());
    app = std::make_unique<ClientApp>(dir.path().string(), clock, &dialogs, &store);
    const Result<> begun = app->StartUp();
    ASSERT_FALSE(begun.ok());
    EXPECT_NE(begun.error().find("Einstellungsdatei " + iniPath()), std::string::npos)
        << begun.error();
    EXPECT_TRUE(dialogs.questions.empty());
}

}  // namespace
}  // namespace lw
