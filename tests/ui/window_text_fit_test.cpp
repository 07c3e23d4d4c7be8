// What the window shows can be read at its fixed geometry: every caption lies whole inside its
// control and under no later control, a whole alarm line fits the output list, and the info
// line shortens a long text visibly while its tool tip carries all of it. Measured with the
// fonts actually in use, so a missing font shows here as a failure, not on a user's screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <string>

#include "core/program_state.h"
#include "ui/main_window.h"

namespace lw {
namespace {

// Where a control draws its text (area) and the text's own rectangle, in its own coordinates,
// worked out by the control's style as its paint code does. slack: pixels the control needs
// beside the text without scrolling (a line edit's cursor).
struct TextPlace {
    QString text;
    QRect area;
    QRect shown;
    int slack = 0;
};

TextPlace placeOf(QWidget* w) {
    QStyle* style = w->style();
    const QFontMetrics metrics(w->font());
    const auto place = [&](const QString& text, const QRect& area, int alignment, int slack) {
        return TextPlace{
            text, area, style->itemTextRect(metrics, area, alignment, w->isEnabled(), text), slack};
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QRect area = label->contentsRect().marginsRemoved(
            QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
        return place(label->text(), area, label->alignment(), 0);
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;
        return place(box->text(), style->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
                     Qt::AlignLeft | Qt::AlignVCenter, 0);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return place(button->text(),
                     style->subElementRect(QStyle::SE_PushButtonContents, &option, button),
                     Qt::AlignCenter, 0);
    }
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth = field->hasFrame()
                               ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                               : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        // The line edit keeps two pixels free on either side and scrolls once the text and one
        // pixel for the cursor no longer fit.
        const QRect area = style->subElementRect(QStyle::SE_LineEditContents, &option, field)
                               .marginsRemoved(field->textMargins())
                               .adjusted(2, 0, -2, 0);
        return place(field->displayText(), area, field->alignment(), 1);
    }
    return {};
}

// The text lies whole inside its control, and no control drawn later covers it.
void expectReadable(MainWindow& w, QWidget* control) {
    const TextPlace p = placeOf(control);
    const QFontInfo face(control->font());
    SCOPED_TRACE(control->objectName().toStdString() + " \"" + p.text.toStdString() + "\" in " +
                 face.family().toStdString() + " " + std::to_string(face.pixelSize()) + " px");
    ASSERT_FALSE(p.area.isEmpty());
    EXPECT_LE(p.shown.width() + p.slack, p.area.width()) << "text wider than its control";
    EXPECT_TRUE(p.area.contains(p.shown)) << "text cut at the control's edge";
    // Controls created later lie above this one.
    const QRect onWindow = p.shown.translated(control->pos());
    bool later = false;
    for (QObject* other : w.controls()) {
        later = later || other == control;
        auto* above = qobject_cast<QWidget*>(other);
        if (later && above != nullptr && above != control) {
            EXPECT_FALSE(above->geometry().intersects(onWindow))
                << "covered by " << above->objectName().toStdString();
        }
    }
}

TEST(WindowTextFit, EveryCaptionIsWhollyVisible) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    w.show();
    QApplication::processEvents();
    for (QObject* control : w.controls()) {
        auto* widget = qobject_cast<QWidget*>(control);
        // A password shows as dots, not as its caption.
        auto* field = qobject_cast<QLineEdit*>(control);
        if (field != nullptr && field->echoMode() != QLineEdit::Normal) {
            continue;
        }
        if (widget != nullptr && !placeOf(widget).text.isEmpty()) {
            expectReadable(w, widget);
        }
    }
    // The caption the program puts into the raw data field at start-up.
    model.edRX->setText("Empfangsdaten (ungefiltert von FUNKWART)");
    expectReadable(w, w.edRX);
}

double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the grey panel and on the amber of Highlighted, enabled or not (chkSave is disabled).
TEST(WindowTextFit, SwitchCaptionsStandOutFromTheirBackground) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    w.show();
    QApplication::processEvents();
    for (SwitchBox* box :
         {w.chkStart, w.chkMinimiert, w.chkSave, w.chkZVEI, w.chkFMS, w.chkPocsag}) {
        for (const bool highlighted : {false, true}) {
            SCOPED_TRACE(box->objectName().toStdString() + (highlighted ? " on amber" : ""));
            box->setHighlighted(highlighted);
            const QImage shown = w.grab().toImage();
            const QColor background = shown.pixelColor(box->pos() + QPoint(3, 1));
            const QRect caption = placeOf(box).shown.translated(box->pos());
            double strongest = 1;
            for (int y = caption.top(); y <= caption.bottom(); ++y) {
                for (int x = caption.left(); x <= caption.right(); ++x) {
                    strongest = std::max(strongest, contrast(shown.pixelColor(x, y), background));
                }
            }
            EXPECT_GE(strongest, 3.0);
        }
    }
}

TEST(WindowTextFit, AWholeAlarmLineFitsTheListWithoutScrolling) {
    const std::string lines[] = {
        "SK1: 12-345                 13.12.2026 - 19:50:00",
        "SK1: Adr. 1234567/B         13.12.2026 - 19:50:00",
        "SK9: 6 1 23 4567 8 F IV     13.12.2026 - 19:50:00",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    };
    ControlModel model;
    MainWindow w(model, kTitleText);
    // Enough rows for the vertical scroll bar, which takes its share of the width.
    for (int i = 0; i < 40; ++i) {
        for (const std::string& line : lines) {
            ASSERT_EQ(line.size(), 49u);
            model.lbA1->addEntry(line);
        }
    }
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(w.lbA1->verticalScrollBar()->isVisible());
    const QFontMetricsF metrics(w.lbA1->font());
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Rows are drawn two pixels in.
        EXPECT_LE(2 + std::ceil(metrics.horizontalAdvance(QString::fromStdString(line))),
                  w.lbA1->viewport()->width())
            << QFontInfo(w.lbA1->font()).family().toStdString();
    }
    EXPECT_EQ(w.lbA1->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(w.lbA1->horizontalScrollBar()->isVisible());

    // A longer line still scrolls into view.
    model.lbA1->addEntry(lines[0] + " - und mehr");
    QApplication::processEvents();
    EXPECT_GT(w.lbA1->horizontalScrollBar()->maximum(), 0);
}

TEST(InfoLine, ShortensALongTextVisiblyAndShowsItWholeInTheToolTip) {
    struct Case {
        const char* name;
        std::string text;  // Windows-1252, as the program sets it
        bool cut;
        const char* toolTip;  // UTF-8; nullptr: "Infozeile", a line end, the whole text
    };
    const Case cases[] = {
        {"short", "  Verbindung erfolgreich zu 127.0.0.1", false, nullptr},
        {"port message",
         "Ung\xFCltiger Port \"99999\" - bitte Zahl von 1 bis 65535 eintragen und erneut "
         "verbinden",
         true, nullptr},
        {"store message",
         "Einstellungen gespeichert, Passwort nur f\xFCr diese Sitzung: Passwortspeicher nicht "
         "erreichbar",
         true, nullptr},
        {"markup is text", "<b>Fehler</b> " + std::string(80, 'x'), true, nullptr},
        {"initial caption", "Infozeile", false, "Infozeile"},
        {"empty", "", false, "Infozeile"},
    };
    ControlModel model;
    MainWindow w(model, kTitleText);
    QLabel* info = w.lblInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.lblInfo->setText(c.text);
        const QString whole = QString::fromLatin1(c.text.data(), qsizetype(c.text.size()));
        EXPECT_EQ(model.lblInfo->text(), c.text) << "the model keeps the whole text";
        const QString shown = info->text();
        EXPECT_LE(info->fontMetrics().horizontalAdvance(shown), info->contentsRect().width());
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, whole);
        }
        const QString tip =
            c.toolTip != nullptr ? QString::fromUtf8(c.toolTip) : "Infozeile\n" + whole;
        EXPECT_EQ(info->toolTip(), tip);
        EXPECT_FALSE(Qt::mightBeRichText(info->toolTip()));
    }
}

}  // namespace
}  // namespace lw
