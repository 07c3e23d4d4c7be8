// The self-test says a warning when it appears and when it goes, never in between; its
// message for the broker; and the checks that need no face.
#include "alerting/self_test.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "../support/temp_dir.h"
#include "alerting/self_test_checks.h"

namespace lw {
namespace {

using Lines = std::vector<std::string>;
using Round = std::vector<std::string>;

// A self-test with one check that gives the next round's warnings on every run, and what
// reached the sink and the changed callback.
struct Scripted {
    // One entry per expected run. at() throws when the test runs more rounds than it scripted,
    // instead of reading past the end.
    std::vector<Round> rounds;
    std::size_t next = 0;
    Lines lines;
    std::vector<Lines> changes;
    SelfTest test;

    // The callbacks capture this, so a Scripted must stay where it was built: a copy or a move
    // would leave them writing to the old object. They are registered before the first run, so no
    // round is missed.
    explicit Scripted(std::vector<Round> script) : rounds(std::move(script)) {
        test.addCheck([this] { return rounds.at(next++); });
        test.addSink([this](const std::string& line) { lines.push_back(line); });
        test.setChanged([this](const std::vector<std::string>& now) { changes.push_back(now); });
    }
    // Runs one round and gives what it said.
    Lines round() {
        // Cleared first, so the result holds this run's lines alone. The sink must have been
        // called by the time run() returns. `changes` is not cleared and adds up over the whole
        // script.
        lines.clear();
        test.run();
        return lines;
    }
};

// The round's warnings, each once, in their order.
Lines once(const Round& round) {
    // A linear search instead of a sorted set, because the order counts: {a, a} gives {a}, while
    // {b, a} stays {b, a}.
    Lines out;
    for (const std::string& w : round) {
        if (std::find(out.begin(), out.end(), w) == out.end()) {
            out.push_back(w);
        }
    }
    return out;
}

TEST(SelfTest, SaysAWarningWhenItAppearsAndWhenItGoesOnly) {
    struct Case {
        const char* name;
        std::vector<Round> rounds;
        std::vector<Lines> said;  // per round
        // Calls of the changed callback over all rounds together, not per round.
        std::size_t changes;
    };
    const std::string a = "kein Infobereich (Tray), das Symbol fehlt";
    const std::string b = "Alarmton ist ausgeschaltet";
    // Lines follow what is new or gone, the callback follows the list itself. {a}, {a, b}, {b}, {}
    // differs in each round, so 4 calls, with one line each. {a, b} then {b, a} says nothing in
    // the second round, yet counts as the second change. An empty first round is no change, hence
    // 0 for "nothing ever".
    const Case cases[] = {
        {"nothing ever", {{}, {}, {}}, {{}, {}, {}}, 0},
        {"stays: said once", {{a}, {a}, {a}}, {{"Selbsttest: " + a}, {}, {}}, 1},
        {"goes", {{a}, {}, {}}, {{"Selbsttest: " + a}, {"Selbsttest behoben: " + a}, {}}, 2},
        {"comes back",
         {{a}, {}, {a}},
         {{"Selbsttest: " + a}, {"Selbsttest behoben: " + a}, {"Selbsttest: " + a}},
         3},
        {"two of their own",
         {{a}, {a, b}, {b}, {}},
         {{"Selbsttest: " + a},
          {"Selbsttest: " + b},
          {"Selbsttest behoben: " + a},
          {"Selbsttest behoben: " + b}},
         4},
        {"the same twice in a round is one", {{a, a}, {a}}, {{"Selbsttest: " + a}, {}}, 1},
        {"order changes only", {{a, b}, {b, a}}, {{"Selbsttest: " + a, "Selbsttest: " + b}, {}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scripted s(c.rounds);
        for (std::size_t i = 0; i < c.rounds.size(); ++i) {
            SCOPED_TRACE(i);
            // round() has to come first: it does the run whose state the next two expectations
            // read.
            EXPECT_EQ(s.round(), c.said[i]);
            // Compared with the full round, not with what was said: a warning that stays is silent
            // but still listed.
            EXPECT_EQ(s.test.warnings(), once(c.rounds[i]));
            EXPECT_EQ(s.test.ok(), c.rounds[i].empty());
        }
        EXPECT_EQ(s.changes.size(), c.changes);
    }
}

TEST(SelfTest, AWarningWithAKeyChangesItsTextWithoutBeingSaidAgain) {
    // Each warning is a text and a key. The key is the same in the first two rounds while the
    // number in the text falls from 87 to 86, and the third round has no warning.
    std::vector<std::vector<SelfTestWarning>> rounds{
        {{"nur noch 87 MB frei auf /", "frei:/"}},
        {{"nur noch 86 MB frei auf /", "frei:/"}},
        {},
    };
    std::size_t next = 0;
    Lines lines;
    std::vector<Lines> changes;
    SelfTest test;
    test.addCheck([&] { return rounds.at(next++); });
    test.addSink([&](const std::string& line) { lines.push_back(line); });
    test.setChanged([&](const std::vector<std::string>& now) { changes.push_back(now); });
    test.run();
    test.run();
    // After two runs there is still one line, with the first number. The list of warnings already
    // has the second.
    EXPECT_EQ(lines, Lines{"Selbsttest: nur noch 87 MB frei auf /"});
    EXPECT_EQ(test.warnings(), Lines{"nur noch 86 MB frei auf /"});
    ASSERT_EQ(changes.size(), 2U) << "the tray and the broker see the new number";
    test.run();
    // The line for the end carries the latest text (86), not the one announced (87), so the two
    // lines of a keyed warning need not match word for word.
    EXPECT_EQ(lines.back(), "Selbsttest behoben: nur noch 86 MB frei auf /");
}

TEST(SelfTest, ACheckThatThrowsIsAWarningAndTheOthersStillRun) {
    SelfTest test;
    bool fail = true;
    // The return type is spelled out because `return {}` alone gives the compiler nothing to
    // deduce it from.
    test.addCheck([&]() -> std::vector<std::string> {
        if (fail) {
            throw std::runtime_error("QStorageInfo kaputt");
        }
        return {};
    });
    test.addCheck([] { return std::vector<std::string>{"Alarmton ist ausgeschaltet"}; });
    Lines lines;
    test.addSink([&](const std::string& line) { lines.push_back(line); });
    test.run();
    // The failed check's warning stands in its own place, ahead of the check added after it, and
    // carries the exception's what().
    EXPECT_EQ(test.warnings(),
              (Lines{"Prüfung fehlgeschlagen: QStorageInfo kaputt", "Alarmton ist ausgeschaltet"}));
    // Once the check returns normally, its failure is reported as gone like any other warning.
    fail = false;
    test.run();
    EXPECT_EQ(lines.back(), "Selbsttest behoben: Prüfung fehlgeschlagen: QStorageInfo kaputt");
}

TEST(SelfTest, RunsAtTheStartAndEveryMinuteDividedByTheTimerDivisor) {
    SelfTest test;
    int runs = 0;
    test.addCheck([&] {
        ++runs;
        return std::vector<std::string>{};
    });
    // start() does the first run itself, before any event loop turns. The divisor shortens the
    // minute: 60000 ms / 60 = 1000 ms.
    test.start(60);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(test.intervalMs(), 1000);
}

TEST(SelfTestPayload, TimeWithItsOffsetOkAndTheWarningsAsTheyAre) {
    // A fixed offset of 3600 s, so the expected +01:00 does not depend on the time zone of the
    // machine.
    const QDateTime at(QDate(2026, 12, 14), QTime(8, 15, 0), QTimeZone(3600));
    // The whole string is compared, so the order of the keys and the lack of spaces count too.
    EXPECT_EQ(selfTestPayload(at, {}),
              R"({"ok":true,"warnungen":[],"zeit":"2026-12-14T08:15:00+01:00"})");
    // Text from outside (a path, a broker name) stays text: quotes and control characters
    // are escaped, umlauts are UTF-8.
    const std::vector<std::string> warnings{"MQTT-Broker \"b\\r\":1883 nicht verbunden\n",
                                            "kein Tonausgabegerät gefunden"};
    // Parsed back instead of compared as a string: what matters is that the texts survive the
    // round trip, not which form of escape was used.
    const std::string payload = selfTestPayload(at, warnings);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << payload;
    // The default of true makes a missing or non-boolean "ok" fail here as well.
    EXPECT_FALSE(doc["ok"].toBool(true));
    const QJsonArray list = doc["warnungen"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toString().toStdString(), warnings[0]);
    EXPECT_EQ(list[1].toString().toStdString(), warnings[1]);
    EXPECT_EQ(payload.find('\n'), std::string::npos) << "one line";
}

TEST(SelfTestPayload, TopicBelowTheCleanedPrefix) {
    EXPECT_EQ(selfTestTopic("leitwerk/wache1"), "leitwerk/wache1/selbsttest");
    // # is a wildcard in MQTT and not allowed in a topic one publishes to, so that level becomes
    // _.
    EXPECT_EQ(selfTestTopic("leitwerk/#"), "leitwerk/_/selbsttest");
}

AlarmRules rules(const std::string& rows) {
    const AlarmRulesFile file =
        readAlarmRules("art;muster;text;ton;hinweis;vorne;befehl\n" + rows, "/etc/leitwerk");
    // front() is evaluated only when the expectation fails, that is when there is a problem to
    // show; on an empty list it would be undefined. ASSERT_TRUE cannot be used, as it needs a
    // function returning void.
    EXPECT_TRUE(file.problems.empty()) << file.problems.front();
    return file.rules;
}

TEST(SelfTestChecks, WhatTheRulesAskForAgainstWhatThereIs) {
    // Lines: 2 only a command, 3 sound, 4 notification, 5 window.
    const AlarmRules all = rules(
        "zvei;11111;;;;;/bin/true\n"
        "zvei;12345;;1;;;\n"
        "fms;6235????;;;ja;;\n"
        "pocsag;1234567;;;;1;\n");
    const AlarmRules commandsOnly = rules("zvei;11111;;;;;/bin/true\n");
    const AlarmRules none;
    const std::string noDevice = "kein Tonausgabegerät gefunden, der Alarmton kann nicht erklingen";
    const std::string noService = "kein Benachrichtigungsdienst, Hinweise können nicht erscheinen";

    EXPECT_EQ(soundDeviceWarnings(all, false), Lines{noDevice});
    EXPECT_EQ(soundDeviceWarnings(all, true), Lines{});
    EXPECT_EQ(soundDeviceWarnings(commandsOnly, false), Lines{}) << "no rule sounds";

    EXPECT_EQ(notificationWarnings(all, false), Lines{noService});
    EXPECT_EQ(notificationWarnings(all, true), Lines{});
    // Three states: false warns, true does not, and no value means the answer is still open, which
    // must not raise a warning.
    EXPECT_EQ(notificationWarnings(all, std::nullopt), Lines{}) << "not yet known";
    EXPECT_EQ(notificationWarnings(commandsOnly, false), Lines{});

    EXPECT_EQ(
        faceWarnings(all, false),
        Lines{"ohne Fenster wirken Ton, Hinweis und Fenster nicht (alarme.csv Zeile 3, 4, 5)"});
    EXPECT_EQ(faceWarnings(all, true), Lines{});
    EXPECT_EQ(faceWarnings(commandsOnly, false), Lines{});
    EXPECT_EQ(faceWarnings(none, false), Lines{});

    EXPECT_EQ(brokerWarnings(true, false, "broker.lan:1883"),
              Lines{"MQTT-Broker broker.lan:1883 nicht verbunden"});
    EXPECT_EQ(brokerWarnings(true, true, "broker.lan:1883"), Lines{});
    // Not connected is a warning only while the first argument is true.
    EXPECT_EQ(brokerWarnings(false, false, ""), Lines{});

    EXPECT_EQ(trayWarnings(false), Lines{"kein Infobereich (Tray), das Symbol fehlt"});
    EXPECT_EQ(soundOffWarnings(false), Lines{"Alarmton ist ausgeschaltet"});
}

TEST(SelfTestChecks, ManyRulesWithoutAWindowNameTheFirstTenLines) {
    std::string rows;
    for (int i = 0; i < 12; ++i) {
        rows += "zvei;1234" + std::to_string(i % 10) + ";;1;;;\n";
    }
    EXPECT_EQ(faceWarnings(rules(rows), false),
              Lines{"ohne Fenster wirken Ton, Hinweis und Fenster nicht (alarme.csv Zeile 2, 3, "
                    "4, 5, 6, 7, 8, 9, 10, 11, …)"});
}

TEST(SelfTestChecks, FreeSpaceBelowAHundredMegabytesKeyedByTheFileSystem) {
    // Megabytes of 1024 * 1024 bytes, rounded down in the text: one byte below 100 MB reads as 99.
    // The bound itself does not warn yet.
    constexpr std::int64_t mb = 1024 * 1024;
    struct Case {
        const char* name;
        // -1 means unknown and gives no warning, unlike 0, which is a full disk.
        std::int64_t bytesFree;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {"plenty", 5000 * mb, ""},
        {"exactly the bound", 100 * mb, ""},
        {"a byte below", 100 * mb - 1, "nur noch 99 MB frei auf /srv (AW.dat, verlauf.db)"},
        {"87 MB", 87 * mb + 5, "nur noch 87 MB frei auf /srv (AW.dat, verlauf.db)"},
        {"full", 0, "nur noch 0 MB frei auf /srv (AW.dat, verlauf.db)"},
        {"unknown", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto warnings =
            freeSpaceWarnings({{QStringLiteral("/srv"), c.bytesFree, {"AW.dat", "verlauf.db"}}});
        if (*c.warning == '\0') {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1U);
        EXPECT_EQ(warnings[0].text, c.warning);
        // The identity has the mount point but not the number, so SelfTest takes a falling number
        // for the same warning and does not say it again.
        EXPECT_EQ(warnings[0].identity(), "frei:/srv");
    }
}

TEST(SelfTestChecks, FreeSpaceOfTwoFilesOnOneFileSystemIsOneEntry) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // Neither file exists yet; the space is found all the same. The first argument is the path of
    // AW.dat itself, the second the folder of verlauf.db.
    const auto spaces = freeSpaceOf(QDir(folder).filePath("AW.dat"), folder);
    ASSERT_EQ(spaces.size(), 1U);
    EXPECT_EQ(spaces[0].files, (QStringList{"AW.dat", "verlauf.db"}));
    EXPECT_GT(spaces[0].bytesFree, 0);
}

TEST(SelfTestChecks, WritableLooksWithoutWritingAnything) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QString awDat = QDir(folder).filePath("AW.dat");
    // Missing files in a writable folder: they can be made.
    EXPECT_EQ(writableWarnings(awDat, folder), Lines{});
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the check looks.
    std::ofstream(dir.file("AW.dat")) << "12.03.2011 18:05:12 Programm gestartet\n";
    std::ofstream(dir.file("verlauf.db")) << "";
    EXPECT_EQ(writableWarnings(awDat, folder), Lines{});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2)
        << "nothing left behind";
    // 38 characters and the newline. Truncating the file or appending to it would change the size.
    EXPECT_EQ(std::filesystem::file_size(dir.file("AW.dat")), 39U) << "AW.dat untouched";

    // A folder where the file should be, and a folder that is not there.
    std::filesystem::create_directory(dir.file("sub"));
    // A directory in the file's place cannot be opened for writing even by root, whom permission
    // bits would not stop. "sub" is made first because create_directory makes one level only.
    std::filesystem::create_directory(dir.file("sub/AW.dat"));
    const QString gone = QDir(folder).filePath("fehlt");
    EXPECT_EQ(writableWarnings(QDir(folder).filePath("sub/AW.dat"), gone),
              (Lines{"AW.dat (" + folder.toStdString() + "/sub/AW.dat) ist nicht beschreibbar",
                     "verlauf.db (" + gone.toStdString() + "/verlauf.db) ist nicht beschreibbar"}));
    // A missing file is fine in a writable folder, but a missing folder is a warning, and the
    // check must not create it.
    EXPECT_FALSE(std::filesystem::exists(gone.toStdString()));
}

}  // namespace
}  // namespace lw
