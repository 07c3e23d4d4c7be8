/*
 * Empties input fields on a mouse press and carries a switch's check state over to its highlight
 * and, for three of them, to a filter flag in the program state.
 */
#include "core/field_switches.h"

namespace lw {

void FieldSwitches::edEingabe_MouseDown() {
    m_controls.edEingabe->setText("");
    // Emptying the field alone would leave the earlier text in the program state.
    m_state.SendText.clear();
}

void FieldSwitches::edUser_MouseDown() {
    m_controls.edUser->setText("");
}

void FieldSwitches::edPasswort_MouseDown() {
    m_controls.edPasswort->setText("");
}

void FieldSwitches::follow(SwitchControl* box, int& filter) {
    follow(box);
    // Read from the switch rather than toggled, so running it twice does no harm.
    filter = box->isChecked() ? 1 : 0;
}

void FieldSwitches::chkZVEI_Click() {
    follow(m_controls.chkZVEI, m_state.ZveiFilter);
}
void FieldSwitches::chkFMS_Click() {
    follow(m_controls.chkFMS, m_state.FmsFilter);
}
void FieldSwitches::chkPocsag_Click() {
    follow(m_controls.chkPocsag, m_state.PocsagFilter);
}
void FieldSwitches::chkSave_Click() {
    follow(m_controls.chkSave);
}
void FieldSwitches::chkMinimiert_Click() {
    follow(m_controls.chkMinimiert);
}
void FieldSwitches::chkStart_Click() {
    follow(m_controls.chkStart);
}

}  // namespace lw
