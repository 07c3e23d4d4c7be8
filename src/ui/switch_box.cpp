#include "ui/switch_box.h"

#include <QPainter>

namespace lw {

void SwitchBox::setHighlighted(bool on) {
    if (on == m_highlighted) {
        return;
    }
    m_highlighted = on;
    update();
}

void SwitchBox::paintEvent(QPaintEvent* event) {
    // Amber behind the caption; no bold, which would not fit the narrow switches. Painted here
    // rather than through the palette, which the switches' style sheet overrides. Off: nothing,
    // so the panel behind the switches shows through.
    if (m_highlighted) {
        QPainter(this).fillRect(rect(), QColor(255, 196, 0));
    }
    QCheckBox::paintEvent(event);
}

}  // namespace lw
