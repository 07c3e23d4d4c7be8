#pragma once
// Widgets mirror the model of the controls both ways: what the program sets shows on the
// screen, and what the user types or clicks reaches the model.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/control_kinds.h"
#include "ui/switch_box.h"

namespace lw {

void bindField(QLineEdit* field, TextControl* text);
void bindLabel(QLabel* label, TextControl* text);
void bindSwitch(SwitchBox* box, SwitchControl* control);
void bindButton(QPushButton* button, ButtonControl* control);

}  // namespace lw
