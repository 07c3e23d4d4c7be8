/*
 * Adapter that turns the dispatcher's display calls into changes on the window's edRX, lblInfo and
 * window state, with no state of its own beyond the reference.
 */
#pragma once
// What the dispatcher shows besides output lines, on the window's controls.
#include "alarms/message_dispatcher.h"
#include "ui/main_window.h"

namespace lw {

class WindowReceiveDisplay final : public ReceiveDisplay {
  public:
    explicit WindowReceiveDisplay(MainWindow& window) : m_window(window) {}

    void setRawText(std::string_view text) override { MainWindow::setText(m_window.edRX, text); }
    void setInfoText(std::string_view text) override {
        MainWindow::setCaption(m_window.lblInfo, text);
    }
    // Actions other than Minimize and ShowNormal leave the window as it is.
    void applyWindowAction(WindowAction action) override {
        if (action == WindowAction::Minimize) {
            m_window.showMinimized();
        } else if (action == WindowAction::ShowNormal) {
            m_window.showNormal();
        }
    }

  private:
    // Not owned: the window has to outlive this object.
    MainWindow& m_window;
};

}  // namespace lw
