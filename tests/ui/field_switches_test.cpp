#include "core/field_switches.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"

namespace lw {
namespace {

// Clicks, keys and mouse presses on the real widgets reach the model and its handlers, and
// what the handlers set shows on the widgets.
class FieldSwitchesTest : public test::ClientFixture {
  protected:
    FieldSwitchesTest() { face = Face::Window; }

    // A click lands on the indicator: a click elsewhere on a small check box may not toggle.
    static QPoint indicator(QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    void click(QCheckBox* box, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(box, button, {}, indicator(box));
    }
    bool zveiShown() {
        const std::size_t before = w().lbA1->entryCount();
        server.send(test::zveiLine(1, 11111, 0) + "\r\n");
        app->receiveLoop().tmrRead_Timer();
        return w().lbA1->entryCount() > before;
    }
};

TEST_F(FieldSwitchesTest, FilterFollowsTheSwitchByMouseAndKeyboard) {
    start();
    connectAndLogin();
    win().show();
    ASSERT_FALSE(zveiShown());

    click(win().chkZVEI);
    EXPECT_TRUE(w().chkZVEI->isChecked());
    EXPECT_TRUE(win().chkZVEI->isChecked());
    EXPECT_TRUE(win().chkZVEI->Highlighted());
    EXPECT_EQ(state().ZveiFilter, 1);
    EXPECT_TRUE(zveiShown());

    click(win().chkZVEI, Qt::RightButton);  // no click for the box: nothing changes
    EXPECT_TRUE(win().chkZVEI->isChecked());
    EXPECT_EQ(state().ZveiFilter, 1);

    win().chkZVEI->setFocus();
    QTest::keyClick(win().chkZVEI, Qt::Key_Space);
    EXPECT_FALSE(win().chkZVEI->isChecked());
    EXPECT_FALSE(win().chkZVEI->Highlighted());
    EXPECT_EQ(state().ZveiFilter, 0);
    EXPECT_FALSE(zveiShown());

    click(win().chkFMS);
    click(win().chkFMS);
    EXPECT_FALSE(win().chkFMS->isChecked());
    EXPECT_EQ(state().FmsFilter, 0);
    click(win().chkPocsag);
    EXPECT_EQ(state().PocsagFilter, 1);
}

TEST_F(FieldSwitchesTest, OptionSwitchesActOnlyThroughTheFile) {
    start();
    win().show();
    click(win().chkMinimiert);
    click(win().chkStart);
    EXPECT_TRUE(win().chkMinimiert->Highlighted());
    EXPECT_TRUE(win().chkStart->Highlighted());
    EXPECT_EQ(state().MinimizedFlag, 0);
    EXPECT_FALSE(win().tmrNeustart->isActive());
    click(win().chkSave);  // disabled
    EXPECT_FALSE(win().chkSave->isChecked());
    EXPECT_FALSE(win().chkSave->Highlighted());
    EXPECT_EQ(state().SaveFlag, 0);
}

TEST_F(FieldSwitchesTest, MousePressEmptiesTheField) {
    start();
    win().show();
    for (QLineEdit* field : {win().edUser, win().edPasswort, win().edEingabe}) {
        MainWindow::setText(field, "gespeichert");
        QTest::mousePress(field, Qt::RightButton);
        EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    }
    state().SendText = "alt";
    QTest::mousePress(win().edEingabe, Qt::LeftButton);
    EXPECT_EQ(state().SendText, "");
    // Typing reaches the model; the program's text reaches the field.
    QTest::keyClicks(win().edUser, "wache");
    EXPECT_EQ(w().edUser->text(), "wache");
    w().edUser->setText("neu");
    EXPECT_EQ(win().edUser->text(), "neu");
    // Clicking a field without a handler changes nothing.
    QTest::mousePress(win().edIP, Qt::LeftButton);
    EXPECT_EQ(MainWindow::text(win().edIP), "127.0.0.1");
}

}  // namespace
}  // namespace lw
