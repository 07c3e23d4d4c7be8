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
// The info line: a text longer than the line ends in "…" on the screen (the model keeps it
// whole), and the tool tip reads "Infozeile" and, on the next line, the whole text.
void bindInfoLine(QLabel* label, TextControl* text);
void bindSwitch(SwitchBox* box, SwitchControl* control);
void bindButton(QPushButton* button, ButtonControl* control);

}  // namespace lw
