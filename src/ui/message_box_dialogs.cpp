/*
 * Modal message boxes over the parent window, together with the error text and Qt's own
 * translation. The question boxes pass their text through shownText first, while showError hands
 * it over as it is. Each box runs its own event loop in exec, so the caller gets no further until
 * it is closed.
 */
#include "ui/message_box_dialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace lw {

namespace {

// The texts break lines with a lone CR, which a Qt label would not show as a break.
QString shownText(const QString& text) {
    QString shown = text;
    // The pair goes first, or its CR would give a break of its own: "a\r\nb\rc" becomes "a\nb\nc".
    return shown.replace("\r\n", "\n").replace('\r', '\n');
}

}  // namespace

QString errorBoxText(const std::string& what) {
    return "Fehler\n\n" + QString::fromStdString(what);
}

void installQtTranslation(QCoreApplication& app) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // The German file is tried only when the first load fails.
    if (translator->load(QLocale::system(), "qtbase", "_", folder) ||
        translator->load("qtbase_de", folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

void MessageBoxDialogs::showError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Leitwerk Telnet-Client", text, QMessageBox::Ok,
                    m_parent);
    box.exec();
}

bool MessageBoxDialogs::askYesNo(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, shownText(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MessageBoxDialogs::askChoice(const QString& title, const QString& text, const QString& accept,
                                  const QString& refuse) {
    QMessageBox box(QMessageBox::Question, title, shownText(text), QMessageBox::NoButton, m_parent);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    box.addButton(refuse, QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Esc and closing the box count as accept, so only a click on refuse returns false.
    box.setEscapeButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace lw
