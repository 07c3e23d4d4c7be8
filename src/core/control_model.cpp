/*
 * Builds the set of controls, timers and the output list that handlers work on, and passes window
 * actions on as signals. The constructor creates the objects as children of the model, which
 * thereby owns them, and then fills in the starting texts. Showing, minimizing and closing are
 * requests that a connected receiver carries out; the closed and enabled states are also kept
 * here.
 */
#include "core/control_model.h"

#include "core/text.h"

namespace lw {

namespace {

QTimer* makeTimer(const char* name, int intervalMs, QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    // Only the interval is set; the timer does not tick until something starts it.
    timer->setInterval(intervalMs);
    return timer;
}

}  // namespace

ControlModel::ControlModel(std::size_t listCapacity)
    : chkStart(new SwitchControl("chkStart", this)),
      chkMinimiert(new SwitchControl("chkMinimiert", this)),
      chkSave(new SwitchControl("chkSave", this)),
      chkZVEI(new SwitchControl("chkZVEI", this)),
      chkFMS(new SwitchControl("chkFMS", this)),
      chkPocsag(new SwitchControl("chkPocsag", this)),
      lblInfo(new TextControl("lblInfo", this)),
      edRX(new TextControl("edRX", this)),
      edUser(new TextControl("edUser", this)),
      edPasswort(new TextControl("edPasswort", this)),
      cmdConnect(new ButtonControl("cmdConnect", this)),
      cmdDisconnect(new ButtonControl("cmdDisconnect", this)),
      edEingabe(new TextControl("edEingabe", this)),
      cmdTelnetSpeichern(new ButtonControl("cmdTelnetSpeichern", this)),
      tmrOK(makeTimer("tmrOK", 200, this)),
      tmrRead(makeTimer("tmrRead", 100, this)),
      tmrNeustart(makeTimer("tmrNeustart", 1000, this)),
      lbA1(new OutputLines(this, listCapacity)),
      edIP(new TextControl("edIP", this)),
      edPort(new TextControl("edPort", this)) {
    setObjectName("Win_1");
    // Nothing can be connected to these controls yet, so the change signals of the starting values
    // reach nobody.
    lblInfo->setText("Infozeile");
    edRX->setText("RX-ohne Filterung");
    edUser->setText("User");
    edPasswort->setText("Passwort");
    edEingabe->setText(kCommandPrompt);
    edIP->setText("127.0.0.1");
    edPort->setText("9333");
    // Saving is switched by the settings only; the user cannot change it.
    chkSave->setEnabled(false);
}

void ControlModel::showMinimized() {
    emit minimizeRequested();
}

void ControlModel::showNormal() {
    emit showNormalRequested();
}

void ControlModel::show() {
    emit showRequested();
}

void ControlModel::close() {
    // Set before the signal, so a receiver already sees windowClosed() as true. Nothing in this
    // class sets it back.
    m_windowClosed = true;
    emit closeRequested();
}

void ControlModel::setWindowEnabled(bool enabled) {
    if (m_windowEnabled != enabled) {
        m_windowEnabled = enabled;
        emit windowEnabledChanged(enabled);
    }
}

}  // namespace lw
