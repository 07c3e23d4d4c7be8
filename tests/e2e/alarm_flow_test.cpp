// Alarms from the simulator to AW.dat through the real program: every line of every alarm
// exactly once and in order, through a normal run, a server that goes away and comes back,
// a server that falls silent, a line trickling in byte by byte, and a long stream cut at
// random points.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end_fixture.h"

namespace lw::e2e {
namespace {

const std::string kLogin = loginLine(kUser, kPassword);

const std::string kClosingLine = "  Programm manuell beendet.   TT.MM.JJJJ hh:mm:ss";

class AlarmFlow : public EndToEndFixture {};

// 1. Handshake, a round of every kind of alarm, the supervision's test and the repeated login.
TEST_F(AlarmFlow, NormalRunLogsEveryAlarmOnceAndRepeatsTheLoginAfterTheTest) {
    const std::vector<std::string> alarms = {
        "300:2010-12-13 2 23456 1",
        "300:2010-12-13 2 12345 2",
        "300:2010-12-13 1 54321 3",
        "300:2010-12-13 3 11111 7",
        "310:2010-12-13 1 65421234 3   0 0 " + hexOf("Einsatz #4711 beendet"),
        "310:2010-12-13 1 65421234 2   1 2",
        "320:2010-12-13 1 1234567 0 ",
        "320:2010-12-13 1 1234567 1 " + hexOf("12345"),
        "320:2010-12-13 2 7654321 3 " + hexOf("Brand in Halle 3, Zufahrt Nord"),
        "320:2010-12-13 2 7654321 2 " + hexOf("Gr\xFC\xDF"
                                              "e aus der Wache"),
    };
    // Two alarms in one write: both stand in one receive.
    const std::string together = "300:2010-12-13 4 67890 2\r\n310:2010-12-13 1 65421234 1   0 1";
    const std::vector<std::string> expected = {
        "SK2: 23-456                 TT.MM.JJJJ - hh:mm:ss",
        "     mit Weckton",
        "SK2: 12-345                 TT.MM.JJJJ - hh:mm:ss",
        "     Sirenenalarm Feuer",
        "SK1: 54-321                 TT.MM.JJJJ - hh:mm:ss",
        "     Sirenenalarm Probe",
        "SK3: 11-111                 TT.MM.JJJJ - hh:mm:ss",
        "SK1: 6 5 42 1234 3 L   I    TT.MM.JJJJ - hh:mm:ss",
        "     Einsatz \xFC"
        "bernommen",
        "     Einsatz",
        "     4711 beendet",
        "SK1: 6 5 42 1234 2 F  II    TT.MM.JJJJ - hh:mm:ss",
        "     Einr\xFC"
        "cken/Abbruch",
        "     Pocsag (Beep)",
        "SK1: Adr. 1234567/A         TT.MM.JJJJ - hh:mm:ss",
        "     ---------------------------------",
        "     Pocsag (Num)",
        "SK1: Adr. 1234567/B         TT.MM.JJJJ - hh:mm:ss",
        "     12345",
        "     ---------------------------------",
        "     Pocsag (Alpha)",
        "SK2: Adr. 7654321/D         TT.MM.JJJJ - hh:mm:ss",
        "     Brand in Halle 3, Zufahrt Nord",
        "     ---------------------------------",
        "     Pocsag (Alpha)",
        "SK2: Adr. 7654321/C         TT.MM.JJJJ - hh:mm:ss",
        "     Gr\xFC\xDF"
        "e aus der Wache",
        "     ---------------------------------",
        "SK4: 67-890                 TT.MM.JJJJ - hh:mm:ss",
        "     Sirenenalarm Feuer",
        "SK1: 6 5 42 1234 1 L III    TT.MM.JJJJ - hh:mm:ss",
        "     Einsatzbereit \xFC"
        "ber Funk",
    };
    startSimulator(pacedScript(alarms) + sendLine(together));
    writeSettings(settingsFor(simPort));
    startClient();

    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 10s));
    ASSERT_TRUE(waitForRecord({"210", kLogin, "202", kLogin}, kCycle + 10s))
        << "no test and repeated login within a supervision cycle";
    const int status = endClient();

    EXPECT_EQ(describeWaitStatus(status), "exited with 0");
    EXPECT_EQ(recordBytes(), "210\r\n" + kLogin + "\r\n202\r\n" + kLogin + "\r\n");
    const LogFile aw = withoutSelfTest(log());
    EXPECT_EQ(aw.tail, "");
    ASSERT_GE(aw.lines.size(), 3u);
    EXPECT_EQ(aw.lines[0], "");
    EXPECT_EQ(maskStamps(aw.lines[1]),
              "  Start Leitwerk Telnet-Client f. FUNKWART - V:24092010 TT.MM.JJJJ hh:mm:ss");
    EXPECT_EQ(maskStamps(aw.lines.back()), kClosingLine);
    EXPECT_EQ(aw.lines.size(), expected.size() + 3) << "only start, alarms and closing line";
    EXPECT_EQ(alarmOutput(aw), expected);
    // The oracle used by the other tests agrees with the lines written out above.
    std::vector<std::string> all = alarms;
    all.push_back("300:2010-12-13 4 67890 2");
    all.push_back("310:2010-12-13 1 65421234 1   0 1");
    EXPECT_EQ(expectedOutput(all), expected);
}

// 2. The server closes the connection between alarms; the supervision finds the closed
// connection, the client connects and logs in again, and the alarms after it arrive too.
TEST_F(AlarmFlow, ServerCloseIsNoticedByTheSupervisionAndNothingIsLostOrDoubled) {
    const std::vector<std::string> before = {"300:2010-12-13 1 10001 1",
                                             "320:2010-12-13 1 0000001 3 " + hexOf("vor Abbruch")};
    const std::vector<std::string> after = {"310:2010-12-13 1 62351234 4   0 0 " + hexOf("danach"),
                                            "300:2010-12-13 2 10002 2"};
    startSimulator(pacedScript(before) + "close\nwait-login\n" + pacedScript(after));
    writeSettings(settingsFor(simPort));
    startClient();

    const auto expectedBefore = expectedOutput(before);
    const auto expected = concat(expectedBefore, expectedOutput(after));
    ASSERT_TRUE(waitForRecord({"210", kLogin, "210", kLogin}, kCycle + 10s))
        << "the client did not connect again";
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 5s));
    std::this_thread::sleep_for(300ms);  // room for a doubled line to show
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const LogFile aw = log();
    EXPECT_EQ(aw.tail, "");
    EXPECT_EQ(alarmOutput(aw), expected);
    // The "202" went to a closed connection; apart from it the record holds the two logins.
    std::vector<std::string> record = recordLines();
    std::erase(record, "202");
    EXPECT_EQ(record, (std::vector<std::string>{"210", kLogin, "210", kLogin}));
    // The break shows in the log once, between the alarms before and after it, and nobody
    // claims to have disconnected by hand.
    std::vector<std::string> outage;
    for (const std::string& line : aw.lines) {
        EXPECT_FALSE(line.starts_with("  Verbindung manuell beendet.")) << line;
        if (isOutageLine(line)) {
            outage.push_back(line.substr(19));
        }
    }
    ASSERT_EQ(outage.size(), 2u);
    EXPECT_EQ(outage[0], " - Verbindung zu FUNKWART unterbrochen");
    EXPECT_TRUE(outage[1].starts_with(" - Verbindung zu FUNKWART wieder hergestellt nach "))
        << outage[1];
    const auto broken = std::find_if(aw.lines.begin(), aw.lines.end(),
                                     [](const auto& l) { return isOutageLine(l); });
    const LogFile upToBreak{{aw.lines.begin(), broken}, ""};
    EXPECT_EQ(alarmOutput(upToBreak), expectedBefore);
}

// 3. The server keeps the connection but answers nothing. The client does not notice a
// silent server: it sends its "202", gets no answer, logs in again over the same connection
// (no new "210"), keeps the connection and writes no break; once the server speaks again the
// alarms arrive.
TEST_F(AlarmFlow, SilentServerKeepsTheConnectionAndAlarmsArriveAfterItSpeaksAgain) {
    const std::vector<std::string> before = {"300:2010-12-13 1 20001 1"};
    const std::vector<std::string> after = {"300:2010-12-13 1 20002 3",
                                            "320:2010-12-13 1 0000002 3 " + hexOf("wieder da")};
    // Silent for longer than a supervision cycle from the start of the client.
    startSimulator(pacedScript(before) + "mute\nwait 9000\nunmute\n" + pacedScript(after));
    writeSettings(settingsFor(simPort));
    startClient();

    ASSERT_TRUE(waitForRecord({"210", kLogin, "202", kLogin}, kCycle + 5s));
    const auto sentSoFar = sentTexts();
    ASSERT_EQ(std::count(sentSoFar.begin(), sentSoFar.end(), after.front()), 0)
        << "the supervision came only after the server spoke again; the machine is too slow "
           "for this test";
    const auto expected = concat(expectedOutput(before), expectedOutput(after));
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 8s));
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    EXPECT_EQ(recordLines(), (std::vector<std::string>{"210", kLogin, "202", kLogin}));
    const LogFile aw = log();
    EXPECT_EQ(aw.tail, "");
    EXPECT_EQ(alarmOutput(aw), expected);
    for (const std::string& line : aw.lines) {
        EXPECT_FALSE(line.starts_with("  Verbindung manuell beendet.")) << "no break expected";
    }
}

// 5. A line arriving one byte at a time, between two ordinary ones.
TEST_F(AlarmFlow, LineArrivingByteByByteIsLoggedOnceAndWhole) {
    const std::string slow =
        "320:2010-12-13 3 7654321 3 " + hexOf("Brand in Halle 3, Zufahrt Nord, Tor 2");
    const std::vector<std::string> alarms = {"300:2010-12-13 1 30001 2", slow,
                                             "300:2010-12-13 1 30002 1"};
    startSimulator("wait 100\n" + sendLine(alarms[0]) + "wait 60\nbytewise " + scriptEscape(slow) +
                   "\nwait 60\n" + sendLine(alarms[2]));
    writeSettings(settingsFor(simPort));
    startClient();

    const auto expected = expectedOutput(alarms);
    ASSERT_TRUE(waitForAlarmOutput(expected.size(), 10s));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const LogFile aw = log();
    EXPECT_EQ(aw.tail, "");
    EXPECT_EQ(alarmOutput(aw), expected);
}

// 6. 10,000 alarms as one stream cut into chunks at random points (lines split anywhere,
// CR and LF apart), with random pauses.
TEST_F(AlarmFlow, TenThousandAlarmsInRandomChunksArriveOnceAndInOrder) {
    const std::vector<std::string> alarms = mixedAlarms(10000);
    const std::string chunks = chunkedScript(alarms, 160, 5, 3, 20101213);
    std::size_t chunkCount = 0;
    for (std::size_t at = 0; (at = chunks.find("raw ", at)) != std::string::npos; at += 4) {
        chunkCount += at == 0 || chunks[at - 1] == '\n' ? 1 : 0;
    }
    startSimulator("wait 100\n" + chunks);
    writeSettings(settingsFor(simPort));
    startClient();
    const auto expected = expectedOutput(alarms);

    // The simulator puts its answer to the supervision's test wherever its output stands; a
    // test before the stream is out could put that answer inside a line.
    ASSERT_TRUE(waitFor([&] { return sentTexts().size() >= chunkCount; }, 15s));
    const bool testedDuringStream = containsInOrder(recordLines(), {"202"});
    // Some 380 kB: at most 1 kB per tick of tmrRead (5 ms here) makes about 2 s on the wire.
    // 15 s leave room for a busy machine, not for a client that falls behind.
    const bool complete = waitForAlarmOutput(expected.size(), 15s);
    std::this_thread::sleep_for(200ms);  // room for a doubled line to show
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const LogFile aw = log();
    const std::vector<std::string> actual = alarmOutput(aw);
    EXPECT_TRUE(complete) << "after 15 s AW.dat holds " << actual.size() << " of "
                          << expected.size() << " output lines: the client falls behind";
    // What did arrive is right: the alarms in order, each once and whole.
    const std::vector<std::string> expectedSoFar(
        expected.begin(),
        expected.begin() + static_cast<std::ptrdiff_t>(std::min(actual.size(), expected.size())));
    EXPECT_EQ(aw.tail, "");
    EXPECT_EQ(firstDifference(actual, complete ? expected : expectedSoFar), "")
        << (testedDuringStream ? "(the supervision's test came before the stream was out; the "
                                 "simulator may have answered inside a line)"
                               : "");
}

}  // namespace
}  // namespace lw::e2e
