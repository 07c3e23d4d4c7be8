#include "connection/command_line.h"

namespace lw {

void CommandLine::edEingabe_KeyPress(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) {
        return;
    }
    // The field's starting text is a prompt, not a command: Return on it sends nothing and
    // leaves it standing.
    if (m.window.edEingabe->text() == QStringLiteral("Eingabe mit Return abschließen")) {
        return;
    }
    // Without a connection the command would vanish unsent: keep it and say so.
    if (!m.link.socketOpen() || m.window.cmdConnect->isEnabled()) {
        MainWindow::setCaption(m.window.lblInfo, "Keine Verbindung - Befehl nicht gesendet");
        return;
    }
    m.state.SendText = MainWindow::text(m.window.edEingabe);
    m.link.sendLine(m.state.SendText);
    m.state.SendText.clear();
    MainWindow::setText(m.window.edEingabe, "");
}

}  // namespace lw
