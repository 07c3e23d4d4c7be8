#pragma once
// The kinds of control the handlers work on, as state with change signals: what a text field
// or label shows, a switch's check state and Highlighted, a button's enabled state. A window
// mirrors them; without a window they are all there is.
#include <QObject>
#include <string>
#include <string_view>

namespace lw {

// A text field or label: 8-bit Windows-1252 text, as everywhere inside the program.
class TextControl final : public QObject {
    Q_OBJECT
  public:
    TextControl(const char* name, QObject* parent);

    const std::string& text() const { return m_text; }
    void setText(std::string_view text);

  signals:
    void textChanged();

  private:
    std::string m_text;
};

class SwitchControl final : public QObject {
    Q_OBJECT
  public:
    SwitchControl(const char* name, QObject* parent);

    bool isChecked() const { return m_checked; }
    // Check state as the program reads it: 1 checked, 0 unchecked.
    int checkValue() const { return m_checked ? 1 : 0; }
    // Any value other than 0 counts as checked (the program also writes -1 for checked).
    void setCheckValue(int value) { setChecked(value != 0); }
    void setChecked(bool checked);

    bool Highlighted() const { return m_highlighted; }
    void setHighlighted(bool on);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

  signals:
    // Whenever the check state changes, by the user or by the program.
    void checkChanged(bool checked);
    void highlightedChanged(bool on);
    void enabledChanged(bool enabled);

  private:
    bool m_checked = false;
    bool m_highlighted = false;
    bool m_enabled = true;
};

class ButtonControl final : public QObject {
    Q_OBJECT
  public:
    ButtonControl(const char* name, QObject* parent);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

  signals:
    void enabledChanged(bool enabled);

  private:
    bool m_enabled = true;
};

}  // namespace lw
