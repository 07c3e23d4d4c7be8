#pragma once
// Message boxes on the screen.
#include <string>

#include "core/dialogs.h"

class QCoreApplication;
class QWidget;

namespace lw {

// The text of the "Fehler" box for a failure: "Fehler", then what failed and why.
QString errorBoxText(const std::string& what);

// Qt's own texts (the buttons "Ja", "Nein", "Abbrechen") in the system's language, German
// where Qt has none for it: the program speaks German. The translator belongs to app.
void installQtTranslation(QCoreApplication& app);

class MessageBoxDialogs final : public Dialogs {
  public:
    explicit MessageBoxDialogs(QWidget* parent) : m_parent(parent) {}
    void showError(const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    bool askChoice(const QString& title, const QString& text, const QString& accept,
                   const QString& refuse) override;

  private:
    QWidget* m_parent;
};

}  // namespace lw
