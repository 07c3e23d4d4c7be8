#pragma once
// The fields that empty themselves on a mouse press, and the switches whose Highlighted
// attribute (and, for the three alarm kinds, filter flag) follow their check state.
#include "core/control_model.h"
#include "core/program_state.h"

namespace lw {

class FieldSwitches {
  public:
    FieldSwitches(ProgramState& state, ControlModel& controls)
        : m_state(state), m_controls(controls) {}

    void edEingabe_MouseDown();
    void edUser_MouseDown();
    void edPasswort_MouseDown();

    // Run whenever the switch's check state changes, by mouse, keyboard or program.
    void chkZVEI_Click();
    void chkFMS_Click();
    void chkPocsag_Click();
    void chkSave_Click();
    void chkMinimiert_Click();
    void chkStart_Click();

  private:
    static void follow(SwitchControl* box) { box->setHighlighted(box->isChecked()); }
    static void follow(SwitchControl* box, int& filter);

    ProgramState& m_state;
    ControlModel& m_controls;
};

}  // namespace lw
