// Silence on a standing connection rebuilds it; silence on the radio warns once and says when
// alarms come back. Time is the fixture's clock; no test waits.
#include <fstream>

#include "../support/client_fixture.h"

namespace lw {
namespace {

// Steers the steady clock by hand, so a silence of any length passes at once. The silence checks
// run only when a test calls their tick(), so at() has to come before the tick that is meant to
// see the new time.
class SilenceTest : public test::ClientFixture {
  protected:
    // Call it before start(), as the tests here do, so that the settings are on disk when the
    // application comes up. The temporary stream closes at the end of the statement, which flushes
    // the text.
    void writeIni(const char* text) { std::ofstream(dir.file("leitwerk.ini")) << text; }
    void at(std::int64_t seconds) { clock.setSteadySeconds(seconds); }
    std::string log() { return test::readFile(dir.file("AW.dat")); }
    void receiveAll() {
        for (int i = 0; i < 20; ++i) {
            app->receiveLoop().tmrRead_Timer();
        }
    }
};

TEST_F(SilenceTest, ConnectionWithoutAnyByteIsRebuiltWithALogLine) {
    start();
    connectAndLogin();
    // Logging off: the line must reach AW.dat all the same.
    state().SaveFlag = 0;
    // Times in seconds: first check at 1000, keep-alive at 1240, checks at 1480 and 1540. At 1480
    // only 240 s have passed since the keep-alive but 480 s since the first check, so a keep-alive
    // that did not count would already have led to a rebuild there.
    at(1000);
    app->alarmServices().connectionSilence().tick();
    // The server's keep-alive counts as a sign of life.
    at(1000 + 4 * 60);
    server.send(" \r\n");
    receiveAll();
    app->alarmServices().connectionSilence().tick();
    at(1000 + 8 * 60);
    app->alarmServices().connectionSilence().tick();
    EXPECT_TRUE(w().tmrRead->isActive()) << "4 minutes after the keep-alive";
    at(1000 + 9 * 60);
    // Exactly 300 s after the keep-alive: the limit of five minutes, which applies here without
    // any ini entry, is reached and not yet exceeded.
    app->alarmServices().connectionSilence().tick();
    EXPECT_FALSE(w().tmrRead->isActive());
    EXPECT_TRUE(app->sequence().tmrRetry()->isActive());
    EXPECT_NE(log().find("13.12.2026 08:15:00 - Seit 5 Minuten keine Daten von FUNKWART, "
                         "Verbindung wird neu aufgebaut\r\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(info(), "Verbindung zu FUNKWART unterbrochen - neuer Versuch in 2 s");

    // The next connection starts its own count.
    app->sequence().tmrRetry_Timer();
    tick();
    ASSERT_TRUE(server.accept());
    server.received(5);
    server.send("100 FUNKWART-Test Server1\r\n111:4:WXYZ\r\n");
    tick();
    server.send("100\r\n");
    tick();
    tick();
    ASSERT_EQ(state().ConnectStep, 0);
    at(1000 + 10 * 60);
    app->alarmServices().connectionSilence().tick();
    // 240 s after the first check on the new connection, but 600 s after the old keep-alive at
    // 1240. A count carried over from the old connection would rebuild here.
    at(1000 + 14 * 60);
    app->alarmServices().connectionSilence().tick();
    EXPECT_TRUE(w().tmrRead->isActive());
}

TEST_F(SilenceTest, ZeroMinutesNeverRebuilds) {
    writeIni("[Alarmierung]\nStilleVerbindungMin=0\n");
    start();
    connectAndLogin();
    at(0);
    app->alarmServices().connectionSilence().tick();
    // More than 27 hours without a byte, far beyond the five minutes that apply without the entry,
    // so zero really switches the check off.
    at(100000);
    app->alarmServices().connectionSilence().tick();
    EXPECT_TRUE(w().tmrRead->isActive());
}

TEST_F(SilenceTest, RadioSilenceWarnsOnceAndSaysWhenAlarmsComeBack) {
    writeIni("[Alarmierung]\nStilleFunkMin=30\n");
    std::vector<std::string> alerts;
    start();
    app->alarmServices().setSilenceAlert([&](const std::string& title, const std::string& text) {
        alerts.push_back(title + ": " + text);
    });
    connectAndLogin();
    state().SaveFlag = 0;
    // An alarm of a kind the user does not show still proves the radio works.
    state().PocsagFilter = 0;
    at(0);
    app->alarmServices().radioSilence().tick();
    at(29 * 60);
    server.send("320:2010-12-13 1 1234567 0 41\r\n");
    receiveAll();
    app->alarmServices().radioSilence().tick();
    // The alarm at 1740 s restarts the 30 minutes, so the warning is due at 3540 s. At 3539 s
    // there is none yet, although a count from 0 would have warned at 1800 s.
    at(29 * 60 + 30 * 60 - 1);
    app->alarmServices().radioSilence().tick();
    EXPECT_TRUE(alerts.empty());
    at(29 * 60 + 30 * 60);
    app->alarmServices().radioSilence().tick();
    at(29 * 60 + 90 * 60);
    app->alarmServices().radioSilence().tick();
    ASSERT_EQ(alerts.size(), 1U) << "warned once";
    EXPECT_EQ(alerts[0], "Funkstille: Seit 30 Minuten kein Alarm empfangen");
    EXPECT_EQ(info(), "Seit 30 Minuten kein Alarm empfangen");

    // The clock stays at 7140 s: the all-clear comes from the alarm itself, not from time passing.
    server.send("300:2010-12-13 1 11111 0\r\n");
    receiveAll();
    app->alarmServices().radioSilence().tick();
    ASSERT_EQ(alerts.size(), 2U);
    EXPECT_EQ(alerts[1], "Alarme wieder da: Alarme werden wieder empfangen");
    const std::string written = log();
    const auto warning = written.find(" - Seit 30 Minuten kein Alarm empfangen\r\n");
    const auto back = written.find(" - Alarme werden wieder empfangen\r\n");
    EXPECT_NE(warning, std::string::npos) << written;
    EXPECT_NE(back, std::string::npos) << written;
    // The two checks above are needed as well, since npos is the largest value and a missing
    // second line would pass this comparison.
    EXPECT_LT(warning, back);
}

}  // namespace
}  // namespace lw
