#pragma once
// What the handlers read and write of the window's controls, without a window: the texts of the
// fields and labels, the switches, the buttons' enabled state, the three timers, the output
// list and the window's actions. Each object carries its control's name; a window face binds
// its widgets to them both ways, and the program runs the same without one.
#include <QObject>
#include <QTimer>

#include "core/control_kinds.h"
#include "core/output_lines.h"

namespace lw {

// What edEingabe shows until something is typed; it is never sent.
inline const std::string kCommandPrompt =
    "Eingabe mit Return abschlie\xDF"
    "en";

class ControlModel final : public QObject {
    Q_OBJECT
  public:
    // The timers are created stopped with the program's intervals; listCapacity is for tests.
    explicit ControlModel(std::size_t listCapacity = OutputLines::kCapacity);

    SwitchControl* chkStart;
    SwitchControl* chkMinimiert;
    SwitchControl* chkSave;
    SwitchControl* chkZVEI;
    SwitchControl* chkFMS;
    SwitchControl* chkPocsag;
    TextControl* lblInfo;
    TextControl* edRX;
    TextControl* edUser;
    TextControl* edPasswort;
    ButtonControl* cmdConnect;
    ButtonControl* cmdDisconnect;
    TextControl* edEingabe;
    ButtonControl* cmdTelnetSpeichern;
    QTimer* tmrOK;
    QTimer* tmrRead;
    QTimer* tmrNeustart;
    OutputLines* lbA1;
    TextControl* edIP;
    TextControl* edPort;

    // The window's own actions. A face carries them out; the state stays readable here.
    void showMinimized();
    void showNormal();
    void show();
    void close();
    void setWindowEnabled(bool enabled);
    bool windowEnabled() const { return m_windowEnabled; }
    bool windowClosed() const { return m_windowClosed; }

  signals:
    void minimizeRequested();
    void showNormalRequested();
    void showRequested();
    void closeRequested();
    void windowEnabledChanged(bool enabled);

  private:
    bool m_windowEnabled = true;
    bool m_windowClosed = false;
};

// Switching a timer on that already runs leaves its tick where it is.
inline void enableTimer(QTimer* timer) {
    if (!timer->isActive()) {
        timer->start();
    }
}

inline void disableTimer(QTimer* timer) {
    timer->stop();
}

}  // namespace lw
