#pragma once
// What the dispatcher shows besides output lines, on the model of the controls.
#include "alarms/message_dispatcher.h"
#include "core/control_model.h"

namespace lw {

class ModelReceiveDisplay final : public ReceiveDisplay {
  public:
    explicit ModelReceiveDisplay(ControlModel& controls) : m_controls(controls) {}

    void setRawText(std::string_view text) override { m_controls.edRX->setText(text); }
    void setInfoText(std::string_view text) override { m_controls.lblInfo->setText(text); }
    void applyWindowAction(WindowAction action) override {
        if (action == WindowAction::Minimize) {
            m_controls.showMinimized();
        } else if (action == WindowAction::ShowNormal) {
            m_controls.showNormal();
        }
    }

  private:
    ControlModel& m_controls;
};

}  // namespace lw
