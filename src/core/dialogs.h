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
    // A question whose two buttons say what they do: `accept` keeps the program going and is
    // what Return and Escape choose, `refuse` must be clicked. True for accept. A face without
    // buttons of its own asks it as Yes/No.
    virtual bool askChoice(const QString& title, const QString& text, const QString& accept,
                           const QString& refuse) {
        static_cast<void>(accept);
        static_cast<void>(refuse);
        return askYesNo(title, text);
    }
};

}  // namespace lw
