#pragma once
// An option switch: a check box with the display attribute Highlighted, shown as an amber
// background behind the switch while its option is on.
#include <QCheckBox>

namespace lw {

class SwitchBox : public QCheckBox {
    Q_OBJECT
  public:
    using QCheckBox::QCheckBox;

    bool Highlighted() const { return m_highlighted; }
    void setHighlighted(bool on);

    // Check state as the program reads it: 1 checked, 0 unchecked.
    int checkValue() const { return isChecked() ? 1 : 0; }
    // Any value other than 0 counts as checked (the program also writes -1 for checked).
    void setCheckValue(int value) { setChecked(value != 0); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_highlighted = false;
};

}  // namespace lw
