/*
 * Moves the settings between the window's controls, the shared program state, telnet.ini and the
 * password store. Loading reads the file, fills the controls and flags and starts tmrOK; with
 * nothing to read it asks the first-run question instead and leaves that timer stopped. Saving
 * goes the other way and then loads again, so that the window shows what was written. The password
 * has its own path: the store is tried first, and the outcome decides whether the file keeps its
 * old password line and whether the user gets a message.
 */
#include "settings/settings_handlers.h"

#include "core/cp1252.h"
#include "core/text.h"
#include "settings/settings_file.h"

namespace lw {

namespace {

void loadSwitch(SwitchControl* box, int value, int& flag) {
    // Only the value 1 switches an option on.
    box->setCheckValue(value == 1 ? 1 : 0);
    // Asks the control, not the value, so that the highlight and the flag follow the state the
    // control took.
    if (box->checkValue() == 1) {
        box->setHighlighted(true);
        flag = 1;
    }
}

// Says where the password is now and what brings it into the store; without this a restart
// would go unnoticed without a password and never log in.
QString passwordNotStoredText(const QString& reason, const std::string& inFile,
                              const std::string& entered) {
    QString where;
    // An empty inFile means telnet.ini carries no password. With "a" in the file and "b" entered,
    // the last text applies: "a" stays there and "b" is lost at the end of the program.
    if (inFile.empty()) {
        where = "Es gilt nur bis zum Programmende.";
    } else if (inFile == entered) {
        where = "Es bleibt wie bisher in telnet.ini stehen.";
    } else {
        where =
            "In telnet.ini bleibt das bisherige Passwort stehen; das eingegebene gilt nur "
            "bis zum Programmende.";
    }
    return "Das Passwort wurde nicht im Passwortspeicher gespeichert (" + reason + ").\n\n" +
           where +
           "\n\nBitte den Passwortspeicher (Schlüsselbund) entsperren oder einrichten und die "
           "Einstellungen erneut speichern.";
}

}  // namespace

Result<> SettingsHandlers::LoadSettings() {
    const Result<std::optional<std::string>> bytes = readSettingsFileBytes(settingsPath());
    if (!bytes) {
        return fail(bytes.error());
    }
    // Success without content is the first run, not an error: the controls stay as they are and
    // the caller gets success.
    if (!*bytes) {
        firstRunQuestion();
        return {};
    }
    const SettingsFileValues v = parseSettingsFile(**bytes);
    m_controls.edIP->setText(v.ip);
    m_controls.edPort->setText(v.port);
    m_controls.edUser->setText(v.user);
    if (m_fixedPassword) {
        m_controls.edPasswort->setText(*m_fixedPassword);
    } else {
        // A password still in the file wins over the store. The store is asked only when the file
        // has none, so its error message can appear only then.
        m_controls.edPasswort->setText(v.passwordInFile.empty() ? storedPassword()
                                                                : v.passwordInFile);
    }
    if (v.autostart) {
        m_controls.chkStart->setCheckValue(1);
        m_controls.chkStart->setHighlighted(true);
        // Called once address, port, user and password are in the controls, so the callback can
        // read them there.
        m_autostart();
    }
    m_state.MinimizedFlag = v.minimized;
    m_state.SaveFlag = v.save;
    loadSwitch(m_controls.chkZVEI, v.zvei, m_state.ZveiFilter);
    loadSwitch(m_controls.chkFMS, v.fms, m_state.FmsFilter);
    loadSwitch(m_controls.chkPocsag, v.pocsag, m_state.PocsagFilter);
    m_state.RemoteControlId = v.remoteControlId;
    if (m_state.MinimizedFlag == 1) {
        m_controls.chkMinimiert->setHighlighted(true);
        m_controls.chkMinimiert->setCheckValue(1);
    }
    if (m_state.SaveFlag == 1) {
        m_controls.chkSave->setHighlighted(true);
        m_controls.chkSave->setCheckValue(0);
    }
    m_controls.showNormal();
    enableTimer(m_controls.tmrOK);
    return {};
}

// A store that cannot be read does not stop the loading: the reason goes to the info line and the
// password field becomes empty.
std::string SettingsHandlers::storedPassword() {
    const SecretRead stored = m_store.readPassword();
    if (stored) {
        return *stored;
    }
    m_controls.lblInfo->setText(toCp1252("Passwort nicht geladen: " + stored.error()));
    return {};
}

void SettingsHandlers::firstRunQuestion() {
    m_controls.setWindowEnabled(false);
    // The timer stays off after this, even when the user sets up; the next successful write in
    // SaveSettings() turns it on again.
    disableTimer(m_controls.tmrOK);
    // Return must not end the program: it sets up.
    const bool setUp = m_dialogs.askChoice(
        "INFO", fromCp1252("Verbindung zu FUNKWART einrichten\r\rJetzt einrichten?"),
        "Verbindung einrichten", "Beenden");
    if (!setUp) {
        m_endProgram();
        return;
    }
    m_controls.setWindowEnabled(true);
    m_controls.show();
}

Result<> SettingsHandlers::SaveSettings() {
    const std::string password = trimBlanks(m_controls.edPasswort->text());
    // The store first: only once it holds the password may the file go without it.
    const SecretWrite stored = m_store.writePassword(password);

    const Stamp now = m_clock.now();
    SettingsToWrite s;
    s.appDir = m_state.AppDir;
    s.stamp = now.date + "/" + now.time;
    s.ip = trimBlanks(m_controls.edIP->text());
    s.port = trimBlanks(m_controls.edPort->text());
    s.user = trimBlanks(m_controls.edUser->text());
    // These two come from the check boxes, whereas the save flag and the filters come from the
    // program state.
    s.autostartChecked = m_controls.chkStart->checkValue() == 1;
    s.minimizedChecked = m_controls.chkMinimiert->checkValue() == 1;
    s.saveFlag = m_state.SaveFlag;
    s.zveiFilter = m_state.ZveiFilter;
    s.fmsFilter = m_state.FmsFilter;
    s.pocsagFilter = m_state.PocsagFilter;
    s.remoteControlId = m_state.RemoteControlId;
    std::string passwordInFile;
    if (!stored) {
        // An older file may still carry the password in line 5; it stays there until the
        // store can take it. One that was not in the file is never put there.
        const Result<std::optional<std::string>> old = readSettingsFileBytes(settingsPath());
        // Gives up before anything is written: without the old content its password line could not
        // be carried over, and the new file would lose it.
        if (!old) {
            return fail(old.error());
        }
        const std::string oldBytes = old->value_or(std::string());
        s.keptPasswordLine = passwordLineOf(oldBytes);
        passwordInFile = parseSettingsFile(oldBytes).passwordInFile;
    }
    if (Result<> written = writeSettingsFileBytes(settingsPath(), formatSettingsFile(s));
        !written) {
        return written;
    }

    enableTimer(m_controls.tmrOK);
    if (Result<> loaded = LoadSettings(); !loaded) {
        return loaded;
    }
    // This must follow LoadSettings(), which has just put the file's or the store's password into
    // the field and may have set the info line. A password that was not stored is reported but
    // still counts as success, since the other settings are written.
    if (!stored) {
        // Keep it in the field for this run.
        m_controls.edPasswort->setText(password);
        m_controls.lblInfo->setText(toCp1252("Passwort nicht gespeichert: " + stored.error()));
        m_dialogs.showError(passwordNotStoredText(stored.error(), passwordInFile, password));
    }
    return {};
}

}  // namespace lw
