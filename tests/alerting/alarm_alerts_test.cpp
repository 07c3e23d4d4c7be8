// From alarm to action as the program wires it: repeats marked once for every sink, the rules
// of alarme.csv choosing sound, notification and window, and a bad rule reported while the
// good ones work.
#include "alerting/alarm_alerts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../alarms/alarm_stream.h"
#include "../support/temp_dir.h"
#include "core/control_kinds.h"
#include "core/text.h"
#include "pipeline/alarm_pipeline.h"

namespace lw {
namespace {

// Wires the alarm pipeline to AlarmAlerts with recording outputs in place of sound, notification
// and window. Outputs and tray sink append to the same list, so a test can check the order between
// them as well as the content. A test calls start() with its rules first, then sends alarms
// through at().
class AlarmAlertsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Stands still until a test sets it, so windows and intervals can be tested to the second
    // without waiting.
    FixedClock clock;
    TextControl info{"lblInfo", nullptr};
    std::vector<std::string> done;
    AlarmPipeline fanout{clock};
    // What the tray hears: every alarm shown, repeats included, once the actions are under way.
    struct ShownSink final : AlarmSink {
        explicit ShownSink(std::vector<std::string>& done) : m_done(done) {}
        void alarm(const AlarmEvent& e) override {
            m_done.push_back(std::string("gezeigt ") + (e.duplicate ? "(Wiederholung) " : "") +
                             e.code);
        }
        std::vector<std::string>& m_done;
    } shown{done};

    // The temporary stream closes at the end of its statement, so the rules are on disk before
    // AlarmAlerts is created and started. The outputs are set before start() as well.
    void start(const std::string& rules) {
        std::ofstream(dir.file("alarme.csv"), std::ios::binary) << rules;
        alerts = std::make_unique<AlarmAlerts>(dir.path().string(), info, clock);
        alerts->setOutputs(
            {[this](const QString& file) { done.push_back("ton " + file.toStdString()); },
             [this](const QString& title, const QString& body, const std::string& openId) {
                 done.push_back("hinweis " + title.toStdString() + " / " + body.toStdString() +
                                (openId.empty() ? "" : " [offen]"));
             },
             [this] { done.push_back("vorne"); },
             [this](ProbeReport::Link link) {
                 // The answer is the reason why a link is missing, and an empty string means it is
                 // there. Here the notification alone can be missing.
                 return link == ProbeReport::Link::Notice ? missingNotice : std::string();
             }});
        alerts->start();
        fanout.setRepeatSeconds(10);
        // Show is added before Act, yet the actions come first in the recorded list: the stage
        // decides the order, not the order of adding.
        fanout.add(AlarmStage::Show, &shown);
        fanout.add(AlarmStage::Act, alerts.get());
    }
    void at(std::int64_t second, const AlarmEvent& event) {
        // The clock is set first because the pipeline shares it and judges by it whether the alarm
        // is a repeat.
        clock.setSteadySeconds(second);
        fanout.alarm(event);
    }
    std::unique_ptr<AlarmAlerts> alerts;
    std::string missingNotice;  // what the face says of its notifications
};

AlarmEvent zvei(int code) {
    return zveiEvent(test::zveiLine(1, code, 1), test::kStamp, "SK1: Zeile", {});
}
// Function 0 appears as the letter A in titles and log lines, 1234567A, while the event's code
// stays 1234567.
AlarmEvent pocsag(const std::string& text) {
    return pocsagEvent(test::pocsagLine(1234567, 0, text), test::kStamp, "SK1: Adr.", {});
}

TEST_F(AlarmAlertsTest, RulesActOnceForRepeatsAndOnlyOnMatchingText) {
    start(
        "art;muster;text;ton;hinweis;vorne;befehl\n"
        "zvei;12345;;1;ja;ja;\n"
        "pocsag;1234567;brand;;1;;\n"
        "zvei;9999;;1;;;\n");
    EXPECT_TRUE(info.text().starts_with("alarme.csv Zeile 4: ")) << info.text();

    // With a window of 10 s the alarm at 105 repeats the one at 100 and is shown without actions.
    // The one at 120 comes 15 s after the last and acts again. 54321 has no rule, and the empty
    // POCSAG text does not contain "brand". "BRAND B3" matches regardless of case and is no repeat
    // one second later, since its text differs.
    at(100, zvei(12345));
    at(105, zvei(12345));
    at(120, zvei(12345));
    at(121, zvei(54321));
    at(122, pocsag(""));
    at(123, pocsag("BRAND B3 Wohnhaus"));
    const std::vector<std::string> expected = {
        "ton ",
        "hinweis 12345 / SK1: Zeile",
        "vorne",
        "gezeigt 12345",
        "gezeigt (Wiederholung) 12345",
        "ton ",
        "hinweis 12345 / SK1: Zeile",
        "vorne",
        "gezeigt 12345",
        "gezeigt 54321",
        "gezeigt 1234567",
        "hinweis 1234567A / BRAND B3 Wohnhaus",
        "gezeigt 1234567",
    };
    EXPECT_EQ(done, expected);
}

TEST_F(AlarmAlertsTest, WhatBecameOfACommandGoesToTheInfoLineAndTheLog) {
    start(
        "art;muster;text;ton;hinweis;vorne;befehl\n"
        // The befehl column as a spreadsheet writes it: quoted, inner quotes doubled.
        "zvei;12345;;;;;\"\"\"" LW_COMMAND_HELPER
        "\"\" --stderr \"\"Modem antwortet nicht\"\" --exit 2\"\n"
        "zvei;54321;;;;;fehlt/programm\n");
    std::vector<std::string> log;
    alerts->setLog([&](const std::string& line) { log.push_back(line); });
    at(100, zvei(12345));
    at(101, zvei(54321));
    QElapsedTimer waited;
    waited.start();
    // The commands run as processes of their own, and qWait keeps the event loop going so that
    // their ends can arrive. The limit of 10 s turns a lost report into a failure instead of a
    // hang.
    while (log.size() < 2 && waited.elapsed() < 10'000) {
        QTest::qWait(10);
    }
    ASSERT_EQ(log.size(), 2u);
    // Either command may finish first; sorting puts "Zeile 2" before "Zeile 3".
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log[0], "alarme.csv Zeile 2: Befehl »" LW_COMMAND_HELPER
                      "« endete mit Status 2: Modem antwortet nicht");
    // A relative program path is resolved against the directory of alarme.csv. The reason in the
    // brackets depends on the system, so the comparison stops before it.
    EXPECT_TRUE(log[1].starts_with("alarme.csv Zeile 3: Befehl »" + dir.file("fehlt/programm") +
                                   "« startet nicht ("))
        << log[1];
    // The info line shows the latest, in the program's own encoding.
    EXPECT_TRUE(info.text() == w1252(log[0]) || info.text() == w1252(log[1])) << info.text();
}

TEST_F(AlarmAlertsTest, AnOpenAlarmRepeatsItsSoundEscalatesOnceAndEndsWithItsLine) {
    // The escalation adds the seconds the alarm has been open to this prefix, so the name of the
    // created file shows which value was filled in.
    const std::string touched = dir.file("eskaliert-");
    start(
        "art;muster;text;ton;hinweis;vorne;befehl;quittieren;eskalation\n"
        "zvei;12345;;1;ja;;;ja;" LW_COMMAND_HELPER " --touch " +
        touched +
        "%OFFENSEIT%\n"
        // A file from before the two columns existed still reads in this form.
        "zvei;54321;;1;;;;;\n");
    // An empty info line shows that both rows were accepted, the one with empty last columns too.
    ASSERT_EQ(info.text(), "");
    std::vector<std::string> log;
    alerts->setLog([&](const std::string& line) { log.push_back(line); });
    OpenAlarms& open = alerts->openAlarms();
    at(100, zvei(12345));
    at(101, zvei(54321));
    // A repeat within DoppelSek opens nothing more.
    at(102, zvei(12345));
    // 54321 sounded but is not open, because its quittieren column is empty.
    ASSERT_EQ(open.alarms().size(), 1u);
    const std::string id = open.alarms().front().event.id;
    // Drops what the arrivals themselves set off, so that the sounds counted below come from
    // tick() alone.
    done.clear();
    const auto tickAt = [&](std::int64_t second) {
        clock.setSteadySeconds(second);
        open.tick();
    };
    // The 30 s count from the opening at 100, not from the repeat at 102, so sounds are due at 130
    // and 160 and the tick at 131 adds none.
    tickAt(129);
    EXPECT_EQ(done, std::vector<std::string>{}) << "30 s have not passed";
    tickAt(130);
    tickAt(131);
    tickAt(160);
    EXPECT_EQ(done, (std::vector<std::string>{"ton ", "ton "}));
    EXPECT_EQ(log, std::vector<std::string>{});
    // 400 is 300 s after the opening and brings the escalation; the tick at 460 must not bring a
    // second one.
    tickAt(400);
    tickAt(460);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Alarm 12345 seit 300 s nicht quittiert, Eskalation (alarme.csv Zeile 2)"}));
    QElapsedTimer waited;
    waited.start();
    while (!std::filesystem::exists(touched + "300") && waited.elapsed() < 10'000) {
        QTest::qWait(10);
    }
    EXPECT_TRUE(std::filesystem::exists(touched + "300")) << "%OFFENSEIT% in the escalation";

    std::vector<std::string> heard;
    open.addAcknowledgedListener([&](const OpenAlarm& a, const std::string& who, std::int64_t s) {
        heard.push_back(a.event.id + " " + who + " " + std::to_string(s));
    });
    // An unknown id acknowledges nothing and returns 0, so the alarm is still open for the next
    // call.
    EXPECT_EQ(open.acknowledge("0190-keine-offene", "anna"), 0u);
    // 512.6 s less 100 s is 412.6 s, which is reported as 413: the duration is rounded, not cut
    // off.
    clock.setSteadyMilliseconds(512'600);
    EXPECT_EQ(open.acknowledge(id, "anna"), 1u);
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(log.back(), "Alarm 12345 quittiert von anna nach 413 s");
    EXPECT_EQ(heard, std::vector<std::string>{id + " anna 413"});
    done.clear();
    tickAt(1000);
    EXPECT_EQ(done, std::vector<std::string>{}) << "nothing repeats once acknowledged";
}

// The pattern * matches any code, and "ja" and "1" both switch acknowledgement on.
TEST_F(AlarmAlertsTest, AllAcknowledgesEveryOpenAlarmAndANamedOneIsCalledByItsName) {
    start(
        "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
        "zvei;*;;;;;;ja\n"
        "pocsag;*;;;;;;1\n");
    std::vector<std::string> log;
    alerts->setLog([&](const std::string& line) { log.push_back(line); });
    AlarmEvent named = zvei(12345);
    // A name takes the place of the code in the log line; the POCSAG alarm has none and is called
    // by its code and letter.
    named.name = "FF Musterstadt";
    at(10, named);
    at(11, pocsag("Brand"));
    ASSERT_EQ(alerts->openAlarms().alarms().size(), 2u);
    // The clock still stands at 11, so the alarms opened at 10 and 11 have waited 1 s and 0 s. The
    // result is the number of alarms acknowledged.
    EXPECT_EQ(alerts->openAlarms().acknowledge(kAcknowledgeAll, "MQTT"), 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"Alarm FF Musterstadt quittiert von MQTT nach 1 s",
                                             "Alarm 1234567A quittiert von MQTT nach 0 s"}));
}

// The first row asks for an escalation but says "nein" to acknowledgement, the second has a value
// that is neither yes nor no. Both are dropped, so no rule is left.
TEST_F(AlarmAlertsTest, AnEscalationWithoutAcknowledgementIsABadRow) {
    start(
        "art;muster;text;ton;hinweis;vorne;befehl;quittieren;eskalation\n"
        "zvei;12345;;1;;;;nein;/bin/true\n"
        "zvei;12345;;1;;;;vielleicht;\n");
    EXPECT_NE(info.text().find("quittieren"), std::string::npos) << info.text();
    EXPECT_TRUE(alerts->rules().rules.empty());
}

// Both probe rules match, one with an empty pattern and one with *, and their actions add up in a
// single report: exit status 0 counts as ok, 3 as failed.
TEST_F(AlarmAlertsTest, AProbeReportsEachLinkOnceItsCommandsHaveEnded) {
    start(
        "art;muster;text;ton;hinweis;vorne;befehl;quittieren\n"
        "probe;;;1;ja;;" LW_COMMAND_HELPER
        " --exit 0;ja\n"
        "probe;*;;;;;" LW_COMMAND_HELPER
        " --exit 3;\n"
        // A real alarm's rule sets off nothing of a probe.
        "zvei;*;;;;ja;;\n");
    missingNotice = "kein Benachrichtigungsdienst";
    std::vector<std::string> lines;
    AlarmEvent probe = probeEvent(test::kStamp, "anna");
    // The report is created for this id, so the id has to be set before both the report and the
    // alarm.
    probe.id = "probe-1";
    ProbeReport report(probe.id, 10'000, [&](const std::string& line) { lines.push_back(line); });
    // No MQTT sink is wired here, so the test announces the link itself and settles it by hand
    // below. Until then the report has to hold back its line.
    report.expect(ProbeReport::Link::Mqtt);
    // Follows before the alarm is sent, so that the report is in place when the actions and
    // commands start.
    alerts->follow(report);
    at(100, probe);
    EXPECT_EQ(lines, std::vector<std::string>{}) << "the broker and the commands have not answered";
    report.settle(ProbeReport::Link::Mqtt, "ok (nach 12 ms bestätigt)");
    QElapsedTimer waited;
    waited.start();
    while (lines.empty() && waited.elapsed() < 10'000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(lines,
              std::vector<std::string>{
                  "Probealarm: Ton ok, Hinweis fehlt (kein Benachrichtigungsdienst), Fenster "
                  "nicht verlangt, MQTT ok (nach 12 ms bestätigt), Befehle 1 ok, 1 "
                  "fehlgeschlagen, wartet auf Quittierung"});
    EXPECT_EQ(alerts->openAlarms().alarms().size(), 1u) << "the probe waits for acknowledgement";
}

// The program's own timer on the divided clock: WiederholenSek=30 and EskalationMin=1 divided by
// 60 are half a second and one second.
TEST(OpenAlarmsOnTheClock, RepeatAndEscalationFollowTheTimerDivisor) {
    SystemClock clock;
    // Repeat in seconds, escalation in minutes and the divisor, in this order.
    OpenAlarms open(clock, {30, 1, 60});
    int sounds = 0;
    std::vector<std::string> log;
    std::vector<AlarmCommand> escalations;
    open.setOutputs({[&](const QString&) { ++sounds; },
                     [&](const std::string& line) { log.push_back(line); },
                     [&](const AlarmCommand& command) { escalations.push_back(command); }});
    AlarmEvent alarm = zveiEvent(test::zveiLine(1, 12345, 1), test::kStamp, "SK1: Zeile", {});
    alarm.id = "a";
    AlarmActions actions;
    actions.acknowledge = true;
    actions.sound = AlarmSound::BuiltIn;
    // parse gives an optional that is dereferenced unchecked, so the template has to be a valid
    // one.
    actions.escalations.push_back(
        {*CommandTemplate::parse(QStringLiteral("/bin/true %OFFENSEIT%"), QStringLiteral("/")), 2});
    open.open(alarm, actions);
    QElapsedTimer waited;
    waited.start();
    while (escalations.empty() && waited.elapsed() < 5'000) {
        QTest::qWait(10);
    }
    ASSERT_EQ(escalations.size(), 1u);
    // The escalation is due after 1000 ms; the lower bound leaves 100 ms for timer tolerance and
    // for starting the stopwatch after open().
    EXPECT_GE(waited.elapsed(), 900) << "not before its minute";
    // %OFFENSEIT% gives the second that really passed, not the 60 s it stands for under the
    // divisor.
    EXPECT_EQ(escalations.front().arguments, QStringList{QStringLiteral("1")});
    EXPECT_GE(sounds, 1) << "half a second between the sounds";
    // Longer than the half second between sounds, so at least one more must follow, while the
    // escalation must not come again.
    QTest::qWait(600);
    EXPECT_GE(sounds, 2);
    EXPECT_EQ(escalations.size(), 1u) << "once";
    open.acknowledge(kAcknowledgeAll, "anna");
    // Read after the acknowledgement; the 700 ms that follow would let a timer still running sound
    // once more.
    const int after = sounds;
    QTest::qWait(700);
    EXPECT_EQ(sounds, after);
}

TEST(ProbeReportAlone, WhatDoesNotAnswerInTimeIsSaidAsSuch) {
    std::vector<std::string> lines;
    // Waits 50 ms at most. Neither the link nor the command is answered, so the time limit has to
    // bring out the line, with both named as unanswered.
    ProbeReport report("p", 50, [&](const std::string& line) { lines.push_back(line); });
    report.expect(ProbeReport::Link::Mqtt);
    report.expectCommands(1);
    report.complete();
    QElapsedTimer waited;
    waited.start();
    while (lines.empty() && waited.elapsed() < 5'000) {
        QTest::qWait(10);
    }
    EXPECT_EQ(lines, std::vector<std::string>{"Probealarm: Ton nicht verlangt, Hinweis nicht "
                                              "verlangt, Fenster nicht verlangt, MQTT keine "
                                              "Antwort, Befehle 0 ok, 1 ohne Ende"});
    // An answer after the line has been written changes nothing and brings no second line.
    report.settle(ProbeReport::Link::Mqtt, "ok");
    EXPECT_EQ(lines.size(), 1u) << "once";
}

// Does without start(), which would write alarme.csv. The missing file is no error: the info line
// stays empty and the alarm still reaches the tray sink.
TEST_F(AlarmAlertsTest, WithoutAlarmeCsvNothingButTheTrayHearsOfAlarms) {
    alerts = std::make_unique<AlarmAlerts>(dir.path().string(), info, clock);
    alerts->setOutputs(
        {[this](const QString&) { done.push_back("ton"); },
         [this](const QString&, const QString&, const std::string&) { done.push_back("hinweis"); },
         [this] { done.push_back("vorne"); },
         {}});
    alerts->start();
    fanout.add(AlarmStage::Act, alerts.get());
    fanout.add(AlarmStage::Show, &shown);
    at(1, zvei(12345));
    EXPECT_EQ(done, (std::vector<std::string>{"gezeigt 12345"}));
    EXPECT_EQ(info.text(), "");
}

}  // namespace
}  // namespace lw
