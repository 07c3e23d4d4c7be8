#include "settings/settings_handlers.h"

#include "core/text.h"
#include "settings/settings_file.h"
#include "ui/cp1252.h"

namespace lw {

namespace {

void loadSwitch(SwitchBox* box, int value, int& flag) {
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
    MainWindow::setText(m.window.edIP, v.ip);
    MainWindow::setText(m.window.edPort, v.port);
    MainWindow::setText(m.window.edUser, v.user);
    MainWindow::setText(m.window.edPasswort,
                        v.passwordInFile.empty() ? storedPassword() : v.passwordInFile);
    if (v.autostart) {
        m.window.chkStart->setCheckValue(1);
        m.window.chkStart->setHighlighted(true);
        m_sequence.connectUnattended();
    }
    m.state.MinimizedFlag = v.minimized;
    m.state.SaveFlag = v.save;
    loadSwitch(m.window.chkZVEI, v.zvei, m.state.ZveiFilter);
    loadSwitch(m.window.chkFMS, v.fms, m.state.FmsFilter);
    loadSwitch(m.window.chkPocsag, v.pocsag, m.state.PocsagFilter);
    m.state.RemoteControlId = v.remoteControlId;
    if (m.state.MinimizedFlag == 1) {
        m.window.chkMinimiert->setHighlighted(true);
        m.window.chkMinimiert->setCheckValue(1);
    }
    if (m.state.SaveFlag == 1) {
        m.window.chkSave->setHighlighted(true);
        m.window.chkSave->setCheckValue(0);
    }
    m.window.showNormal();
    enableTimer(m.window.tmrOK);
}

std::string SettingsHandlers::storedPassword() {
    const SecretResult stored = m_store.readPassword();
    if (stored.ok) {
        return stored.value;
    }
    MainWindow::setCaption(m.window.lblInfo, toCp1252("Passwort nicht geladen: " + stored.error));
    return {};
}

void SettingsHandlers::firstRunQuestion() {
    m.window.setEnabled(false);
    disableTimer(m.window.tmrOK);
    const bool setUp = m.dialogs.askYesNo(
        "INFO", fromCp1252("Verbindung zu FUNKWART einrichten\r\rJetzt einrichten?"));
    if (!setUp) {
        m.endProgram();
        return;
    }
    m.window.setEnabled(true);
    m.window.show();
}

void SettingsHandlers::SaveSettings() {
    const std::string password = trimBlanks(MainWindow::text(m.window.edPasswort));
    // The store first: only once it holds the password may the file go without it.
    const SecretResult stored = m_store.writePassword(password);

    const Stamp now = m.clock.now();
    SettingsToWrite s;
    s.appDir = m.state.AppDir;
    s.stamp = now.date + "/" + now.time;
    s.ip = trimBlanks(MainWindow::text(m.window.edIP));
    s.port = trimBlanks(MainWindow::text(m.window.edPort));
    s.user = trimBlanks(MainWindow::text(m.window.edUser));
    s.autostartChecked = m.window.chkStart->checkValue() == 1;
    s.minimizedChecked = m.window.chkMinimiert->checkValue() == 1;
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

    enableTimer(m.window.tmrOK);
    LoadSettings();
    if (!stored.ok) {
        // Keep it in the field for this run.
        MainWindow::setText(m.window.edPasswort, password);
        MainWindow::setCaption(m.window.lblInfo,
                               toCp1252("Passwort nicht gespeichert: " + stored.error));
        m.dialogs.showError(passwordNotStoredText(stored.error, passwordInFile, password));
    }
}

}  // namespace lw
