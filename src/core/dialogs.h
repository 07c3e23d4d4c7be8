#pragma once
// Questions and message boxes, behind an interface: a window shows boxes, tests answer them,
// and a face without a window answers them by the unattended rules.
#include <QString>

namespace lw {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A box with the text and a single OK button; returns when it is dismissed.
    virtual void showError(const QString& text) = 0;
    // A box with a title, a text and the buttons Yes and No; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
};

}  // namespace lw
