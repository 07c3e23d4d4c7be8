// The dialog "Offene Alarme" on real widgets: it comes up when an alarm opens, lists the open
// ones newest first, and each button acknowledges what it says, with the line that names who.
#include "ui/open_alarms_dialog.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include "../support/alarm_events.h"

namespace lw {
namespace {

// Drives the dialog over a real OpenAlarms list and a clock set by hand. Opening an alarm with
// acknowledge set brings the dialog up. Acknowledging takes rows away, whether it comes from a
// row's button, from the button for all or straight from the list. With the last open alarm gone,
// the dialog hides itself. The list is built before the dialog that refers to it and so outlives
// it.
TEST(OpenAlarmsDialog, ComesUpListsNewestFirstAndEachButtonAcknowledges) {
    FixedClock clock;
    OpenAlarms open(clock, {});
    std::vector<std::string> log;
    // Just the second of the three outputs is filled, so log collects the lines that acknowledging
    // writes.
    open.setOutputs({{}, [&](const std::string& line) { log.push_back(line); }, {}});
    OpenAlarmsDialog dialog(open, "anna");
    EXPECT_FALSE(dialog.isVisible());

    AlarmEvent first = test::zveiAlarm("12345");
    first.id = "id-1";
    first.name = "FF Musterstadt";
    AlarmEvent second = test::pocsagAlarm("1234567", 'B', "BRAND <b>Wohnhaus</b>");
    second.id = "id-2";
    AlarmActions actions;
    actions.acknowledge = true;
    open.open(first, actions);
    ASSERT_TRUE(dialog.isVisible());
    // The waiting times below follow from this step: the first alarm opened at 0 and the second
    // opens at 42, so at 50 they have waited 50 s and 50 - 42 = 8 s.
    clock.setSteadySeconds(42);
    open.open(second, actions);

    QTableWidget* table = dialog.table();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), "1234567B");
    EXPECT_EQ(table->item(0, 2)->text(), "BRAND <b>Wohnhaus</b>") << "plain text, as received";
    EXPECT_EQ(table->item(1, 1)->text(), "FF Musterstadt");
    EXPECT_EQ(table->item(1, 0)->text(), "12.03.2011 18:05:12");

    // Newest first puts the older alarm in row 1; its button is a cell widget in column 3, not a
    // table item.
    auto* button = qobject_cast<QPushButton*>(table->cellWidget(1, 3));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Quittieren");
    clock.setSteadySeconds(50);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string>{"Alarm FF Musterstadt quittiert von anna nach 50 s"});
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "1234567B");
    EXPECT_TRUE(dialog.isVisible());

    QTest::mouseClick(dialog.allButton(), Qt::LeftButton);
    EXPECT_EQ(log.back(), "Alarm 1234567B quittiert von anna nach 8 s");
    EXPECT_TRUE(open.empty());
    EXPECT_FALSE(dialog.isVisible()) << "nothing open, nothing to show";
}

TEST(OpenAlarmsDialog, AnAcknowledgementElsewhereTakesTheRowAway) {
    FixedClock clock;
    OpenAlarms open(clock, {});
    OpenAlarmsDialog dialog(open, "anna");
    AlarmEvent alarm = test::zveiAlarm("12345");
    alarm.id = "id-1";
    AlarmActions actions;
    actions.acknowledge = true;
    open.open(alarm, actions);
    ASSERT_EQ(dialog.table()->rowCount(), 1);
    // One alarm was open under this id, so the count returned is 1.
    EXPECT_EQ(open.acknowledge("id-1", "MQTT"), 1u);
    EXPECT_EQ(dialog.table()->rowCount(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(OpenAlarmsDialog, AFloodShowsTheNewestHundredAndCountsAll) {
    FixedClock clock;
    OpenAlarms open(clock, {});
    OpenAlarmsDialog dialog(open, "anna");
    AlarmActions actions;
    actions.acknowledge = true;
    for (int i = 0; i < 150; ++i) {
        AlarmEvent alarm = test::zveiAlarm(std::to_string(10000 + i));
        alarm.id = "id-" + std::to_string(i);
        open.open(alarm, actions);
    }
    EXPECT_EQ(dialog.table()->rowCount(), 100);
    // The last pass has i = 149, so the newest code is 10000 + 149 = 10149; the label counts all
    // 150 although the table stops at 100 rows.
    EXPECT_EQ(dialog.table()->item(0, 1)->text(), "10149");
    EXPECT_TRUE(dialog.findChild<QLabel*>()->text().startsWith("150 Alarme warten"));
}

}  // namespace
}  // namespace lw
