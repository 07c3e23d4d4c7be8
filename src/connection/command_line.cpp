#include "connection/command_line.h"

namespace lw {

namespace {

constexpr int kReturn = 13;

}  // namespace

void CommandLine::edEingabe_KeyPress(int keyAscii) {
    if (keyAscii != kReturn) {
        return;
    }
    // The field's starting text is a prompt, not a command: Return on it sends nothing and
    // leaves it standing.
    if (m_controls.edEingabe->text() == kCommandPrompt) {
        return;
    }
    // Without a connection the command would vanish unsent: keep it and say so.
    if (!m_link.socketOpen() || m_controls.cmdConnect->isEnabled()) {
        m_controls.lblInfo->setText("Keine Verbindung - Befehl nicht gesendet");
        return;
    }
    m_state.SendText = m_controls.edEingabe->text();
    m_link.sendLine(m_state.SendText);
    m_state.SendText.clear();
    m_controls.edEingabe->setText("");
}

}  // namespace lw
