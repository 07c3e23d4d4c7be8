#pragma once
// Message boxes answered by the test: records what was shown, answers Yes/No as told.
#include <QString>
#include <vector>

#include "ui/message_box_dialogs.h"

namespace lw::test {

class FakeDialogs final : public Dialogs {
  public:
    void showError(const QString& text) override { errors.push_back(text); }
    bool askYesNo(const QString& title, const QString& text) override {
        questions.push_back(title + "|" + text);
        return answerYes;
    }
    // Recorded as a question too; choices holds its buttons, "accept|refuse".
    bool askChoice(const QString& title, const QString& text, const QString& accept,
                   const QString& refuse) override {
        choices.push_back(accept + "|" + refuse);
        return askYesNo(title, text);
    }

    std::vector<QString> errors;
    std::vector<QString> questions;
    std::vector<QString> choices;
    bool answerYes = false;
};

}  // namespace lw::test
