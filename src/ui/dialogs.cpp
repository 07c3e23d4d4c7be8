/*
 * Shows modal message boxes over the parent widget; exec() holds the caller in a nested event loop
 * until the user answers.
 */
#include "ui/dialogs.h"

#include <QMessageBox>

namespace lw {

void MessageBoxDialogs::showError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Leitwerk Telnet-Client", text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

bool MessageBoxDialogs::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // Enter pressed without a choice means No.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace lw
