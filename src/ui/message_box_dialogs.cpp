#include "ui/message_box_dialogs.h"

#include <QMessageBox>

namespace lw {

void MessageBoxDialogs::showError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Leitwerk Telnet-Client", text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

bool MessageBoxDialogs::askYesNo(const QString& title, const QString& text) {
    // The texts break lines with a lone CR, which a Qt label would not show as a break.
    QString shown = text;
    shown.replace("\r\n", "\n").replace('\r', '\n');
    QMessageBox box(QMessageBox::Question, title, shown, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace lw
