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
    if (m.controls.edEingabe->text() == kCommandPrompt) {
        return;
    }
    // Without a connection the command would vanish unsent: keep it and say so.
    if (!m.link.socketOpen() || m.controls.cmdConnect->isEnabled()) {
        m.controls.lblInfo->setText("Keine Verbindung - Befehl nicht gesendet");
        return;
    }
    m.state.SendText = m.controls.edEingabe->text();
    m.link.sendLine(m.state.SendText);
    m.state.SendText.clear();
    m.controls.edEingabe->setText("");
}

}  // namespace lw
