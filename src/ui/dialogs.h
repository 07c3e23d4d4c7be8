#pragma once
// Message boxes, behind an interface so that tests answer them without a user.
#include <QString>

class QWidget;

namespace lw {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A box with the text and a single OK button; returns when it is dismissed.
    virtual void showError(const QString& text) = 0;
    // A box with a title, a text and the buttons Yes and No; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
};

class MessageBoxDialogs final : public Dialogs {
  public:
    explicit MessageBoxDialogs(QWidget* parent) : m_parent(parent) {}
    void showError(const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;

  private:
    QWidget* m_parent;
};

}  // namespace lw
