#include "ui/field_switches.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "../alarms/alarm_stream.h"
#include "../support/client_fixture.h"

namespace lw {
namespace {

class FieldSwitchesTest : public test::ClientFixture {
protected:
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
    w().show();
    ASSERT_FALSE(zveiShown());

    click(w().chkZVEI);
    EXPECT_TRUE(w().chkZVEI->isChecked());
    EXPECT_TRUE(w().chkZVEI->Highlighted());
    EXPECT_EQ(state().ZveiFilter, 1);
    EXPECT_TRUE(zveiShown());

    click(w().chkZVEI, Qt::RightButton);  // no click for the box: nothing changes
    EXPECT_TRUE(w().chkZVEI->isChecked());
    EXPECT_EQ(state().ZveiFilter, 1);

    w().chkZVEI->setFocus();
    QTest::keyClick(w().chkZVEI, Qt::Key_Space);
    EXPECT_FALSE(w().chkZVEI->isChecked());
    EXPECT_FALSE(w().chkZVEI->Highlighted());
    EXPECT_EQ(state().ZveiFilter, 0);
    EXPECT_FALSE(zveiShown());

    click(w().chkFMS);
    click(w().chkFMS);
    EXPECT_FALSE(w().chkFMS->isChecked());
    EXPECT_EQ(state().FmsFilter, 0);
    click(w().chkPocsag);
    EXPECT_EQ(state().PocsagFilter, 1);
}

TEST_F(FieldSwitchesTest, OptionSwitchesActOnlyThroughTheFile) {
    start();
    w().show();
    click(w().chkMinimiert);
    click(w().chkStart);
    EXPECT_TRUE(w().chkMinimiert->Highlighted());
    EXPECT_TRUE(w().chkStart->Highlighted());
    EXPECT_EQ(state().MinimizedFlag, 0);
    EXPECT_FALSE(w().tmrNeustart->isActive());
    click(w().chkSave);  // disabled
    EXPECT_FALSE(w().chkSave->isChecked());
    EXPECT_FALSE(w().chkSave->Highlighted());
    EXPECT_EQ(state().SaveFlag, 0);
}

TEST_F(FieldSwitchesTest, MousePressEmptiesTheField) {
    start();
    w().show();
    for (QLineEdit* field : {w().edUser, w().edPasswort, w().edEingabe}) {
        MainWindow::setText(field, "gespeichert");
        QTest::mousePress(field, Qt::RightButton);
        EXPECT_EQ(field->text(), "") << field->objectName().toStdString();
    }
    state().SendText = "alt";
    QTest::mousePress(w().edEingabe, Qt::LeftButton);
    EXPECT_EQ(state().SendText, "");
    // Clicking a field without a handler changes nothing.
    QTest::mousePress(w().edIP, Qt::LeftButton);
    EXPECT_EQ(MainWindow::text(w().edIP), "127.0.0.1");
}

}  // namespace
}  // namespace lw
