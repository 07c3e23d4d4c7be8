// From alarm to action as the program wires it: repeats marked once for every sink, the rules
// of alarme.csv choosing sound, notification and window, and a bad rule reported while the
// good ones work.
#include "alerting/alarm_alerts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <fstream>

#include "../alarms/alarm_stream.h"
#include "../support/temp_dir.h"
#include "core/control_kinds.h"
#include "core/text.h"
#include "pipeline/alarm_pipeline.h"

namespace lw {
namespace {

class AlarmAlertsTest : public ::testing::Test {
  protected:
    test::TempDir dir;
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

    void start(const std::string& rules) {
        std::ofstream(dir.file("alarme.csv"), std::ios::binary) << rules;
        alerts = std::make_unique<AlarmAlerts>(dir.path().string(), info, clock);
        alerts->setOutputs(
            {[this](const QString& file) { done.push_back("ton " + file.toStdString()); },
             [this](const QString& title, const QString& body) {
                 done.push_back("hinweis " + title.toStdString() + " / " + body.toStdString());
             },
             [this] { done.push_back("vorne"); }});
        alerts->start();
        fanout.setRepeatSeconds(10);
        fanout.add(AlarmStage::Show, &shown);
        fanout.add(AlarmStage::Act, alerts.get());
    }
    void at(std::int64_t second, const AlarmEvent& event) {
        clock.setSteadySeconds(second);
        fanout.alarm(event);
    }
    std::unique_ptr<AlarmAlerts> alerts;
};

AlarmEvent zvei(int code) {
    return zveiEvent(test::zveiLine(1, code, 1), test::kStamp, "SK1: Zeile", {});
}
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
    while (log.size() < 2 && waited.elapsed() < 10'000) {
        QTest::qWait(10);
    }
    ASSERT_EQ(log.size(), 2u);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log[0], "alarme.csv Zeile 2: Befehl »" LW_COMMAND_HELPER
                      "« endete mit Status 2: Modem antwortet nicht");
    EXPECT_TRUE(log[1].starts_with("alarme.csv Zeile 3: Befehl »" + dir.file("fehlt/programm") +
                                   "« startet nicht ("))
        << log[1];
    // The info line shows the latest, in the program's own encoding.
    EXPECT_TRUE(info.text() == w1252(log[0]) || info.text() == w1252(log[1])) << info.text();
}

TEST_F(AlarmAlertsTest, WithoutAlarmeCsvNothingButTheTrayHearsOfAlarms) {
    alerts = std::make_unique<AlarmAlerts>(dir.path().string(), info, clock);
    alerts->setOutputs({[this](const QString&) { done.push_back("ton"); },
                        [this](const QString&, const QString&) { done.push_back("hinweis"); },
                        [this] { done.push_back("vorne"); }});
    alerts->start();
    fanout.add(AlarmStage::Act, alerts.get());
    fanout.add(AlarmStage::Show, &shown);
    at(1, zvei(12345));
    EXPECT_EQ(done, (std::vector<std::string>{"gezeigt 12345"}));
    EXPECT_EQ(info.text(), "");
}

}  // namespace
}  // namespace lw
