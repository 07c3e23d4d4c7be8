/*
 * Implements the Dialogs interface with modal message boxes, each opened over the widget that was
 * handed in at construction.
 */
#pragma once
// Message boxes on the screen.
#include "core/dialogs.h"

class QWidget;

namespace lw {

class MessageBoxDialogs final : public Dialogs {
  public:
    explicit MessageBoxDialogs(QWidget* parent) : m_parent(parent) {}
    void showError(const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;

  private:
    QWidget* m_parent;
};

}  // namespace lw
