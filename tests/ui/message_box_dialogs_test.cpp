// The boxes as a user meets them: Qt's buttons in German, the first-run question with buttons
// that say what they do, and Return or Escape never ending the program.
#include "ui/message_box_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <functional>

namespace lw {
namespace {

// Runs `act` on the next box once it is open, and keeps the texts of its buttons.
class NextBox {
  public:
    // Has to exist before the call that opens the box, because that call returns only when the box
    // is closed. The timer keeps firing in the box's own event loop and so gets at it from inside.
    explicit NextBox(std::function<void(QMessageBox&)> act) : m_act(std::move(act)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no modal widget, or one that is not a message box, the cast gives null and the
            // next tick looks again.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // Stopped before acting, so that events handled during m_act cannot start the action a
            // second time.
            m_timer.stop();
            for (QAbstractButton* button : box->buttons()) {
                // The & marks the keyboard shortcut; it is taken out of a copy, and the button
                // keeps it.
                buttons.push_back(button->text().remove('&'));
            }
            // Read before m_act, which may close the box.
            text = box->text();
            m_act(*box);
        });
        m_timer.start();
    }

    QStringList buttons;
    QString text;

  private:
    std::function<void(QMessageBox&)> m_act;
    QTimer m_timer;
};

// Gives null when no button has that text; the cases below click the result unchecked, so their
// names must match the buttons exactly.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& name) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text().remove('&') == name) {
            return button;
        }
    }
    return nullptr;
}

TEST(MessageBoxDialogs, FirstRunButtonsSayWhatTheyDoAndOnlyAClickEnds) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> act;
        // The expected answer of askChoice: true for its first button, false for its second.
        bool setUp;
    };
    const Case cases[] = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, true},
        {"a click on Verbindung einrichten",
         [](QMessageBox& box) { buttonNamed(box, "Verbindung einrichten")->click(); }, true},
        {"a click on Beenden", [](QMessageBox& box) { buttonNamed(box, "Beenden")->click(); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxDialogs dialogs(nullptr);
        NextBox next(c.act);
        const bool setUp = dialogs.askChoice("INFO", "Verbindung zu FUNKWART einrichten\r\rJetzt?",
                                             "Verbindung einrichten", "Beenden");
        EXPECT_EQ(setUp, c.setUp);
        // Each carriage return arrives as a line feed, so \r\r becomes an empty line.
        EXPECT_EQ(next.text, "Verbindung zu FUNKWART einrichten\n\nJetzt?");
        // The order of the buttons depends on the platform's layout, so both sides are compared
        // sorted.
        next.buttons.sort();
        EXPECT_EQ(next.buttons, (QStringList{"Beenden", "Verbindung einrichten"}));
    }
}

TEST(MessageBoxDialogs, QtButtonsSpeakGermanOnceTheTranslationIsLoaded) {
    installQtTranslation(*QCoreApplication::instance());
    MessageBoxDialogs dialogs(nullptr);
    NextBox next([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_FALSE(dialogs.askYesNo("INFO", "Programm beenden?")) << "Return: the default, No";
    next.buttons.sort();
    // Under a German or an untranslated system language; another one speaks its own.
    const QString language = QLocale::system().name();
    // Locale names carry a region, as in de_DE, hence the prefix; "C" is compared whole.
    if (language.startsWith("de") || language == "C" || language.startsWith("en")) {
        EXPECT_EQ(next.buttons, (QStringList{"Ja", "Nein"})) << language.toStdString();
    }
    // The translators belong to the application and would outlast this test. The checks above are
    // EXPECTs, so this loop is reached even when one fails.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

TEST(MessageBoxDialogs, TheErrorBoxNamesTheCause) {
    // Checks the text alone, without opening a box: the heading and an empty line go in front, and
    // the message follows unchanged.
    EXPECT_EQ(errorBoxText("tmrRead_Timer: AW.dat kann nicht geschrieben werden: Keine "
                           "Berechtigung (/srv/leitwerk/AW.dat)"),
              "Fehler\n\ntmrRead_Timer: AW.dat kann nicht geschrieben werden: Keine Berechtigung "
              "(/srv/leitwerk/AW.dat)");
}

}  // namespace
}  // namespace lw
