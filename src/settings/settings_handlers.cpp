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
    writeSettingsFileBytes(settingsPath(), formatSettingsFile(s));

    const std::string password = trimBlanks(MainWindow::text(m.window.edPasswort));
    const SecretResult stored = m_store.writePassword(password);
    enableTimer(m.window.tmrOK);
    LoadSettings();
    if (!stored.ok) {
        // The file went without the password; keep it in the field for this run.
        MainWindow::setText(m.window.edPasswort, password);
        MainWindow::setCaption(m.window.lblInfo,
                               toCp1252("Passwort nicht gespeichert: " + stored.error));
    }
}

}  // namespace lw
