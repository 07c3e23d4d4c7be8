/*
 * Builds the main window on a fresh ControlModel and checks what it offers: its controls against a
 * table, its title, size and stacking, its icon, the colours on the screen, the text encoding and
 * the output list. Layout and texts are read from the widgets, while highlighting is judged by
 * pixels grabbed from the shown window. The output list is filled through the model and observed
 * in the view, then clicked in the view and read back from the model. The icon cases call the
 * loader directly, each in a scratch working directory.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "../support/cwd_guard.h"
#include "../support/temp_dir.h"
#include "core/program_state.h"
#include "ui/window_icon.h"

namespace lw {
namespace {

// In a timer's row only name, kind, text and w are compared; the position, the tool tip and
// enabled are fillers.
struct ControlRow {
    const char* name;
    const char* kind;  // Qt class name
    const char* text;
    int x, y, w, h;
    const char* toolTip;
    bool enabled;
};

// The 29 controls in creation order. Timers carry their interval in w.
const ControlRow kControls[] = {
    {"LblSchalterplatte", "QLabel", "", 1, 0, 365, 27, "", true},
    {"chkStart", "lw::SwitchBox", "Autostart", 6, 5, 56, 18, "", true},
    {"chkMinimiert", "lw::SwitchBox", "Minimiert", 66, 5, 56, 18, "", true},
    {"chkSave", "lw::SwitchBox", "Save", 126, 5, 56, 18, "", false},
    {"chkZVEI", "lw::SwitchBox", "ZVEI", 186, 5, 56, 18, "", true},
    {"chkFMS", "lw::SwitchBox", "FMS", 246, 5, 56, 18, "", true},
    {"chkPocsag", "lw::SwitchBox", "Pocsag", 306, 5, 56, 18, "", true},
    {"Lblip", "QLabel", "Server IP", 167, 33, 46, 16, "", true},
    {"lblPort", "QLabel", "Port", 312, 33, 20, 16, "", true},
    {"lbluser", "QLabel", "User", 28, 53, 50, 16, "", true},
    {"lblPasswort", "QLabel", "Passwort", 124, 53, 44, 16, "", true},
    {"lblEingabe", "QLabel", "Eingabe", 11, 74, 40, 16, "", true},
    {"lblStatus", "QLabel", "Status", 19, 96, 33, 16, "", true},
    {"lblOrg", "QLabel", "RX-Org.", 12, 118, 43, 16, "", true},
    {"lblInfo", "QLabel", "Infozeile", 53, 92, 311, 18, "Infozeile", true},
    {"edRX", "QLineEdit", "RX-ohne Filterung", 53, 115, 311, 18,
     "Empfangsdaten (ungefiltert von FUNKWART)", true},
    {"edUser", "QLineEdit", "User", 53, 49, 57, 18, "Log User", true},
    {"edPasswort", "QLineEdit", "Passwort", 171, 49, 57, 18, "Log PASSWORT", true},
    {"cmdConnect", "QPushButton", "Connect", 232, 49, 65, 18, "", true},
    {"cmdDisconnect", "QPushButton", "Disconnect", 299, 49, 65, 18, "", true},
    {"edEingabe", "QLineEdit", "Eingabe mit Return abschließen", 53, 70, 312, 18,
     "Befehlseingabe mit RETURN abschließen", true},
    {"cmdTelnetSpeichern", "QPushButton", "Einstellungen speichern", 221, 138, 142, 18, "", true},
    {"lbl1", "QLabel", "Formatierte Ausgabe", 3, 146, 180, 13, "", true},
    {"tmrOK", "QTimer", "", 0, 0, 200, 0, "", true},
    {"tmrRead", "QTimer", "", 0, 0, 100, 0, "", true},
    {"tmrNeustart", "QTimer", "", 0, 0, 1000, 0, "", true},
    {"lbA1", "lw::OutputListView", "", 0, 160, 364, 135, "", true},
    {"edIP", "QLineEdit", "127.0.0.1", 216, 29, 89, 18, "", true},
    {"edPort", "QLineEdit", "9333", 335, 29, 30, 18, "", true},
};

// The button branch serves push buttons and switches alike through their common base. Timers and
// the output list match no branch and yield an empty text, which is what their rows hold.
QString textOf(QObject* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        return field->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return {};
}

TEST(MainWindow, HasAllControlsInCreationOrderWithTheirSettings) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    // Has to stop the test on a mismatch, because the loop indexes the controls by the table's
    // length.
    ASSERT_EQ(w.controls().size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ControlRow& row = kControls[i];
        QObject* control = w.controls()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control->objectName(), row.name);
        // The meta object names the most derived class with its namespace, so a plain QCheckBox in
        // place of a SwitchBox fails here.
        EXPECT_STREQ(control->metaObject()->className(), row.kind);
        EXPECT_EQ(textOf(control), QString::fromUtf8(row.text));
        if (auto* timer = qobject_cast<QTimer*>(control)) {
            EXPECT_EQ(timer->interval(), row.w);
            EXPECT_FALSE(timer->isActive());
            // A timer is no widget: the cast below would give null.
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(control);
        EXPECT_EQ(widget->geometry(), QRect(row.x, row.y, row.w, row.h));
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
        EXPECT_EQ(widget->isEnabled(), row.enabled);
    }
}

TEST(MainWindow, WindowSettings) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    EXPECT_EQ(w.objectName(), "Win_1");
    EXPECT_EQ(w.windowTitle(), "Freeware okapi, Leitwerk Telnet-Client f. FUNKWART - V:24092010");
    EXPECT_EQ(w.windowIconText(), "Leitwerk Telnet-Client f. FUNKWART - V:24092010");
    EXPECT_EQ(w.edPasswort->echoMode(), QLineEdit::Password);
    // The narrowest and the widest letter are equally wide only in a fixed-pitch font, which keeps
    // the columns of the output aligned.
    const QFontMetrics metrics(w.lbA1->font());
    EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
    // Every control lies inside the client area, which cannot be resized.
    for (QObject* control : w.controls()) {
        if (auto* widget = qobject_cast<QWidget*>(control)) {
            EXPECT_TRUE(w.rect().contains(widget->geometry()))
                << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    // A later control lies above an earlier one: the text boxes above their labels.
    w.show();
    // The point lies in both lbluser (x 28 to 77, y 53 to 68) and edUser (x 53 to 109, y 49 to
    // 66), so the answer depends on the stacking alone. childAt() finds visible children only,
    // hence the show() before it.
    EXPECT_EQ(w.childAt(QPoint(60, 56)), w.edUser);
}

// The title and task bars take the size they need at any scale, none scaled up from a smaller.
TEST(WindowIcon, TheWindowCarriesEverySizeOfTheBlueLight) {
    ControlModel model;
    // The icon file's path leads nowhere, so the sizes can only come from the built-in set.
    MainWindow w(model, kTitleText, "/nonexistent/blaulicht.ico");
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    for (const int n : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(n, n))) << n;
    }
    // 16 logical pixels at ratio 2 need 32 real ones. QIcon does not enlarge an image, so with
    // nothing above 16 the pixmap would stay at 16.
    const QPixmap doubled = w.windowIcon().pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
}

TEST(WindowIcon, WithoutTheSetTheIconFileInTheWorkingDirectoryStandsIn) {
    struct Case {
        const char* name;
        QString set;
        bool icoInWorkingDirectory;
        QList<QSize> sizes;  // empty: no icon at all
    };
    const QList<QSize> all = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    const Case cases[] = {
        {"set wins over the file", kWindowIconSet, true, all},
        {"set alone", kWindowIconSet, false, all},
        {"file alone", "/nonexistent", true, {{48, 48}}},
        {"neither", "/nonexistent", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Each case gets its own directory, so the file written for one cannot help the next. The
        // guard is destroyed before the directory it entered.
        test::CwdGuard inDir(dir.path());
        if (c.icoInWorkingDirectory) {
            // One size only, so the list of sizes reveals the source: six entries mean the set, a
            // single 48 means the file.
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            ASSERT_TRUE(image.save("blaulicht.ico", "ICO"));
        }
        const QIcon icon = loadWindowIcon(c.set, "blaulicht.ico");
        EXPECT_EQ(icon.isNull(), c.sizes.isEmpty());
        QList<QSize> sizes = icon.availableSizes();
        // Sorted so that the comparison does not depend on the order in which the icon lists its
        // sizes; they are square, so the width is enough.
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        EXPECT_EQ(sizes, c.sizes);
    }
}

// What the window shows, not what a palette holds: the switches' style sheet decides which
// colours reach the screen.
TEST(MainWindow, HighlightedShowsOnTheSwitch) {
    const std::string amber = "#ffc400";
    const std::string panel = "#ababab";  // LblSchalterplatte behind the switches
    ControlModel model;
    MainWindow w(model, kTitleText);
    w.show();
    QApplication::processEvents();
    // chkSave is disabled in this window, so the loop also covers the highlight on a disabled
    // switch.
    for (SwitchBox* box :
         {w.chkStart, w.chkMinimiert, w.chkSave, w.chkZVEI, w.chkFMS, w.chkPocsag}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QRect area = box->geometry();
        // Above the indicator and the caption: background only.
        const QPoint background = area.topLeft() + QPoint(3, 1);
        // grab() renders the window anew on each call, so a changed highlight is seen without
        // running the event loop. The image has the window's coordinates, as has area: for
        // chkStart at (6, 5) the background point is (9, 6).
        const auto shown = [&w] { return w.grab().toImage(); };
        const auto colour = [](const QImage& image, QPoint at) {
            return image.pixelColor(at).name().toStdString();
        };

        EXPECT_FALSE(box->Highlighted());
        EXPECT_EQ(colour(shown(), background), panel);

        box->setHighlighted(true);
        EXPECT_TRUE(box->Highlighted());
        // Kept for the scan below, which would otherwise render the window once for each of the
        // switch's 56 x 18 = 1008 pixels.
        const QImage on = shown();
        EXPECT_EQ(colour(on, background), amber);
        // The caption and the indicator still show on the amber.
        int notAmber = 0;
        // QRect's bottom() and right() are the last row and column inside, hence <=: for chkStart
        // y runs from 5 to 22 and x from 6 to 61.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                notAmber += colour(on, QPoint(x, y)) != amber ? 1 : 0;
            }
        }
        EXPECT_GT(notAmber, 20);

        box->setHighlighted(false);
        EXPECT_EQ(colour(shown(), background), panel);
    }
}

TEST(MainWindow, TextsCrossTheControlsAsWindows1252) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so it tells the
    // two apart. The literal is split after \xDF because the e that follows would be read as
    // another hex digit.
    MainWindow::setText(w.edRX,
                        "Stra\xDF"
                        "e \x80");
    EXPECT_EQ(w.edRX->text(), QString::fromUtf8("Straße €"));
    EXPECT_EQ(MainWindow::text(w.edRX),
              "Stra\xDF"
              "e \x80");
}

TEST(OutputList, KeepsTheNewestEntrySelectedAndInView) {
    ControlModel model;
    MainWindow w(model, kTitleText);
    w.show();
    for (int i = 0; i < 500; ++i) {
        model.lbA1->addEntry("Zeile " + std::to_string(i));
        // Selecting the new last entry is the step that has to pull the view along; the test never
        // scrolls by itself.
        model.lbA1->selectEntry(model.lbA1->entryCount() - 1);
    }
    QApplication::processEvents();
    EXPECT_EQ(model.lbA1->entryCount(), 500u);
    EXPECT_EQ(model.lbA1->selectedIndex(), 499);
    EXPECT_EQ(model.lbA1->entry(499), "Zeile 499");
    EXPECT_EQ(model.lbA1->entry(0), "Zeile 0");
    const long first = w.lbA1->firstVisibleRow();
    // With entry 499 in view, the top row of a list only 135 pixels high has to be among the last
    // 19, 481 to 499.
    EXPECT_GT(first, 480);
    EXPECT_LE(first, 499);
    // The valid indexes end at 499; one past the end has to throw, not settle on the last entry.
    EXPECT_THROW(model.lbA1->selectEntry(500), std::out_of_range);
    // A click on a row selects it.
    QTest::mouseClick(w.lbA1->viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    // The selection was 499 before, and y = 2 falls in the topmost visible row, so the click has
    // to travel from the view back into the model.
    EXPECT_EQ(model.lbA1->selectedIndex(), first);
}

}  // namespace
}  // namespace lw
