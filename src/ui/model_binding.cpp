/*
 * Every function here first copies the model's present state into the widget and then connects the
 * change signals, so the widget is right from the start and follows later changes. Fields and
 * switches also send the user's input back to the model; the info line and the buttons are driven
 * from the model alone.
 */
#include "ui/model_binding.h"

#include "core/cp1252.h"

namespace lw {

void bindField(QLineEdit* field, TextControl* text) {
    const auto show = [field, text] {
        const QString shown = fromCp1252(text->text());
        // When typing comes back from the model as textChanged, the texts are equal; setting the
        // text again would throw the cursor to the start in the middle of a word.
        if (field->text() != shown) {
            field->setText(shown);
            // Show the start of a long text (a raw batch), not its tail.
            field->setCursorPosition(0);
        }
    };
    show();
    QObject::connect(text, &TextControl::textChanged, field, show);
    // textEdited fires for the user's typing but not for setText(), so a text shown from the model
    // is not written back to it.
    QObject::connect(field, &QLineEdit::textEdited, text,
                     [text](const QString& typed) { text->setText(toCp1252(typed)); });
}

void bindInfoLine(QLabel* label, TextControl* text) {
    const QString caption = QStringLiteral("Infozeile");
    const auto show = [label, text, caption] {
        const QString whole = fromCp1252(text->text());
        // The cut is computed from the label's width and font at this moment, so both must be set
        // before binding.
        label->setText(
            label->fontMetrics().elidedText(whole, Qt::ElideRight, label->contentsRect().width()));
        // The caption on a line of its own also keeps the tool tip from reading a message
        // with "<" as markup.
        label->setToolTip(whole.isEmpty() || whole == caption ? caption : caption + '\n' + whole);
    };
    show();
    QObject::connect(text, &TextControl::textChanged, label, show);
}

void bindSwitch(SwitchBox* box, SwitchControl* control) {
    box->setChecked(control->isChecked());
    box->setHighlighted(control->Highlighted());
    box->setEnabled(control->isEnabled());
    QObject::connect(control, &SwitchControl::checkChanged, box, &SwitchBox::setChecked);
    QObject::connect(control, &SwitchControl::highlightedChanged, box, &SwitchBox::setHighlighted);
    QObject::connect(control, &SwitchControl::enabledChanged, box, &SwitchBox::setEnabled);
    QObject::connect(box, &SwitchBox::toggled, control, &SwitchControl::setChecked);
}

void bindButton(QPushButton* button, ButtonControl* control) {
    button->setEnabled(control->isEnabled());
    QObject::connect(control, &ButtonControl::enabledChanged, button, &QPushButton::setEnabled);
}

}  // namespace lw
