#include "ui/switch_box.h"

namespace lw {

void SwitchBox::setHighlighted(bool on) {
    m_highlighted = on;
    // Amber behind the caption; no bold, which would not fit the narrow switches.
    // Off: transparent, so the panel behind the switches shows through.
    setAutoFillBackground(on);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 196, 0));
    setPalette(p);
}

}  // namespace lw
