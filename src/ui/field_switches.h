#pragma once
// The fields that empty themselves on a mouse press, and the switches whose Highlighted
// attribute (and, for the three alarm kinds, filter flag) follow their check state.
#include "core/program_state.h"
#include "ui/main_window.h"

namespace lw {

class FieldSwitches {
  public:
    FieldSwitches(ProgramState& state, MainWindow& window) : m_state(state), m_window(window) {}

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
    static void follow(SwitchBox* box) { box->setHighlighted(box->isChecked()); }
    static void follow(SwitchBox* box, int& filter);

    ProgramState& m_state;
    MainWindow& m_window;
};

}  // namespace lw
