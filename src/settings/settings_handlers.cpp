#include "settings/settings_handlers.h"

#include "core/cp1252.h"
#include "core/text.h"
#include "settings/settings_file.h"

namespace lw {

namespace {

void loadSwitch(SwitchControl* box, int value, int& flag) {
    // Only the value 1 switches an option on.
    box->setCheckValue(value == 1 ? 1 : 0);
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

void SettingsHandlers::LoadSettings() {
    bool exists = false;
    const std::string bytes = readSettingsFileBytes(settingsPath(), exists);
    if (!exists) {
        firstRunQuestion();
        return;
    }
    const SettingsFileValues v = parseSettingsFile(bytes);
    m.controls.edIP->setText(v.ip);
    m.controls.edPort->setText(v.port);
    m.controls.edUser->setText(v.user);
    if (m_fixedPassword) {
        m.controls.edPasswort->setText(*m_fixedPassword);
    } else {
        m.controls.edPasswort->setText(v.passwordInFile.empty() ? storedPassword()
                                                                : v.passwordInFile);
    }
    if (v.autostart) {
        m.controls.chkStart->setCheckValue(1);
        m.controls.chkStart->setHighlighted(true);
        m_sequence.connectUnattended();
    }
    m.state.MinimizedFlag = v.minimized;
    m.state.SaveFlag = v.save;
    loadSwitch(m.controls.chkZVEI, v.zvei, m.state.ZveiFilter);
    loadSwitch(m.controls.chkFMS, v.fms, m.state.FmsFilter);
    loadSwitch(m.controls.chkPocsag, v.pocsag, m.state.PocsagFilter);
    m.state.RemoteControlId = v.remoteControlId;
    if (m.state.MinimizedFlag == 1) {
        m.controls.chkMinimiert->setHighlighted(true);
        m.controls.chkMinimiert->setCheckValue(1);
    }
    if (m.state.SaveFlag == 1) {
        m.controls.chkSave->setHighlighted(true);
        m.controls.chkSave->setCheckValue(0);
    }
    m.controls.showNormal();
    enableTimer(m.controls.tmrOK);
}

std::string SettingsHandlers::storedPassword() {
    const SecretResult stored = m_store.readPassword();
    if (stored.ok) {
        return stored.value;
    }
    m.controls.lblInfo->setText(toCp1252("Passwort nicht geladen: " + stored.error));
    return {};
}

void SettingsHandlers::firstRunQuestion() {
    m.controls.setWindowEnabled(false);
    disableTimer(m.controls.tmrOK);
    const bool setUp = m.dialogs.askYesNo(
        "INFO", fromCp1252("Verbindung zu FUNKWART einrichten\r\rJetzt einrichten?"));
    if (!setUp) {
        m.endProgram();
        return;
    }
    m.controls.setWindowEnabled(true);
    m.controls.show();
}

void SettingsHandlers::SaveSettings() {
    const std::string password = trimBlanks(m.controls.edPasswort->text());
    // The store first: only once it holds the password may the file go without it.
    const SecretResult stored = m_store.writePassword(password);

    const Stamp now = m.clock.now();
    SettingsToWrite s;
    s.appDir = m.state.AppDir;
    s.stamp = now.date + "/" + now.time;
    s.ip = trimBlanks(m.controls.edIP->text());
    s.port = trimBlanks(m.controls.edPort->text());
    s.user = trimBlanks(m.controls.edUser->text());
    s.autostartChecked = m.controls.chkStart->checkValue() == 1;
    s.minimizedChecked = m.controls.chkMinimiert->checkValue() == 1;
    s.saveFlag = m.state.SaveFlag;
    s.zveiFilter = m.state.ZveiFilter;
    s.fmsFilter = m.state.FmsFilter;
    s.pocsagFilter = m.state.PocsagFilter;
    s.remoteControlId = m.state.RemoteControlId;
    std::string passwordInFile;
    if (!stored.ok) {
        // An older file may still carry the password in line 5; it stays there until the
        // store can take it. One that was not in the file is never put there.
        bool exists = false;
        const std::string old = readSettingsFileBytes(settingsPath(), exists);
        s.keptPasswordLine = passwordLineOf(old);
        passwordInFile = parseSettingsFile(old).passwordInFile;
    }
    writeSettingsFileBytes(settingsPath(), formatSettingsFile(s));

    enableTimer(m.controls.tmrOK);
    LoadSettings();
    if (!stored.ok) {
        // Keep it in the field for this run.
        m.controls.edPasswort->setText(password);
        m.controls.lblInfo->setText(toCp1252("Passwort nicht gespeichert: " + stored.error));
        m.dialogs.showError(passwordNotStoredText(stored.error, passwordInFile, password));
    }
}

}  // namespace lw
