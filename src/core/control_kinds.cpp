/*
 * Holds the state of the controls and announces changes of it. The setters compare first and stay
 * silent when nothing changes, so two sides that mirror each other through these signals come to
 * rest instead of calling back and forth.
 */
#include "core/control_kinds.h"

namespace lw {

TextControl::TextControl(const char* name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

void TextControl::setText(std::string_view text) {
    if (m_text != text) {
        // Stored before the signal goes out, so that a directly connected slot calling text()
        // already reads the new value.
        m_text = text;
        emit textChanged();
    }
}

SwitchControl::SwitchControl(const char* name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

void SwitchControl::setChecked(bool checked) {
    if (m_checked != checked) {
        m_checked = checked;
        emit checkChanged(checked);
    }
}

void SwitchControl::setHighlighted(bool on) {
    if (m_highlighted != on) {
        m_highlighted = on;
        emit highlightedChanged(on);
    }
}

void SwitchControl::setEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        emit enabledChanged(enabled);
    }
}

ButtonControl::ButtonControl(const char* name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

void ButtonControl::setEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        emit enabledChanged(enabled);
    }
}

}  // namespace lw
