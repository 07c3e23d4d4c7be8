/*
 * Carries mouse presses and switch changes into the window and the program state; the window's
 * fields and the state's copies are changed together.
 */
#include "ui/field_switches.h"

namespace lw {

void FieldSwitches::edEingabe_MouseDown() {
    MainWindow::setText(m_window.edEingabe, "");
    // The state keeps its own copy of the text to send, which would otherwise outlive the emptied
    // field.
    m_state.SendText.clear();
}

void FieldSwitches::edUser_MouseDown() {
    MainWindow::setText(m_window.edUser, "");
}

void FieldSwitches::edPasswort_MouseDown() {
    MainWindow::setText(m_window.edPasswort, "");
}

// The flag is read from the box, not toggled, so repeated calls cannot put the two out of step.
void FieldSwitches::follow(SwitchBox* box, int& filter) {
    follow(box);
    filter = box->isChecked() ? 1 : 0;
}

void FieldSwitches::chkZVEI_Click() {
    follow(m_window.chkZVEI, m_state.ZveiFilter);
}
void FieldSwitches::chkFMS_Click() {
    follow(m_window.chkFMS, m_state.FmsFilter);
}
void FieldSwitches::chkPocsag_Click() {
    follow(m_window.chkPocsag, m_state.PocsagFilter);
}
void FieldSwitches::chkSave_Click() {
    follow(m_window.chkSave);
}
void FieldSwitches::chkMinimiert_Click() {
    follow(m_window.chkMinimiert);
}
void FieldSwitches::chkStart_Click() {
    follow(m_window.chkStart);
}

}  // namespace lw
