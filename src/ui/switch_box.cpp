#include "ui/switch_box.h"

namespace lw {

void SwitchBox::setHighlighted(bool on) {
    m_highlighted = on;
    QFont f = font();
    f.setBold(on);
    setFont(f);
    // Off: transparent, so the panel behind the switches shows through.
    setAutoFillBackground(on);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 196, 0));
    setPalette(p);
}

}  // namespace lw
