// The FMS vehicles' board: which messages set a status, the groups of the wall screen, and
// that a repeated status keeps its time.
#include "alerting/vehicle_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "../support/alarm_events.h"

namespace lw {
namespace {

TEST(VehicleBoard, StatusGroups) {
    // A blank, the status of a vehicle not yet heard, and a letter such as A both fall into
    // "sonst".
    const std::pair<char, const char*> cases[] = {
        {'1', "frei"},         {'2', "frei"},    {'3', "einsatz"}, {'4', "einsatz"},
        {'7', "einsatz"},      {'8', "einsatz"}, {'6', "aus"},     {'0', "sprechwunsch"},
        {'5', "sprechwunsch"}, {'9', "sonst"},   {'A', "sonst"},   {' ', "sonst"},
    };
    for (const auto& [status, group] : cases) {
        SCOPED_TRACE(std::string(1, status));
        // Compares the characters; EXPECT_EQ on two const char* would compare addresses.
        EXPECT_STREQ(vehicleStatusGroup(status), group);
    }
}

TEST(VehicleBoard, OnlyMessagesFromTheVehicleSetItsStatus) {
    VehicleBoard board;
    AlarmEvent toVehicle = test::fmsAlarm("6235abcd", '3');
    // Apart from the name, the direction is all that sets this message apart from the accepted one
    // below.
    toVehicle.direction = '1';
    board.alarm(toVehicle);
    board.alarm(test::zveiAlarm("12345"));
    EXPECT_TRUE(board.vehicles().empty());

    AlarmEvent fromVehicle = test::fmsAlarm("6235abcd", '3');
    fromVehicle.name = "HLF 1";
    board.alarm(fromVehicle);
    ASSERT_EQ(board.vehicles().size(), 1u);
    EXPECT_EQ(board.vehicles()[0].code, "6235ABCD");  // one vehicle whatever the case
    EXPECT_EQ(board.vehicles()[0].name, "HLF 1");
    EXPECT_EQ(board.vehicles()[0].status, '3');
}

TEST(VehicleBoard, TheSameStatusAgainKeepsItsTimeANewOneStartsAfresh) {
    VehicleBoard board;
    int changes = 0;
    // Called for a repeated status too: three alarms give three calls, though the second changes
    // neither status nor time.
    board.setChanged([&changes](const Vehicle&) { ++changes; });
    board.alarm(test::fmsAlarm("6235ABCD", '3'));
    const QDateTime first = board.vehicles()[0].since;
    // Lets the clock move on. Without the pause a time wrongly set anew could fall in the same
    // millisecond and pass for the old one.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    board.alarm(test::fmsAlarm("6235ABCD", '3'));
    EXPECT_EQ(board.vehicles()[0].since, first);
    board.alarm(test::fmsAlarm("6235ABCD", '4'));
    EXPECT_GT(board.vehicles()[0].since, first);
    EXPECT_EQ(changes, 3);
}

TEST(VehicleBoard, ANamedVehicleIsListedWithoutStatusUntilItSpeaks) {
    VehicleBoard board;
    // Makes the entry before any message has come. The blank status and the invalid time mark it
    // as not yet heard. The code is given in lower case here and in upper case below, and both
    // must meet in one entry.
    board.name("6235abcd", "HLF 1");
    ASSERT_EQ(board.vehicles().size(), 1u);
    EXPECT_EQ(board.vehicles()[0].status, ' ');
    EXPECT_FALSE(board.vehicles()[0].since.isValid());
    board.alarm(test::fmsAlarm("6235ABCD", '2'));
    ASSERT_EQ(board.vehicles().size(), 1u);
    EXPECT_EQ(board.vehicles()[0].name, "HLF 1");  // an alarm without a name keeps it
    EXPECT_EQ(board.vehicles()[0].status, '2');
}

}  // namespace
}  // namespace lw
