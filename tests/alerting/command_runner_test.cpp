// A rule's command started for real: the alarm's text reaches the program as one argument,
// byte for byte, and nothing in it is run.
#include "alerting/command_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <optional>
#include <string>
#include <vector>

#include "alarm_events.h"
#include "alerting/alarm_rules.h"

namespace lw {
namespace {

// The arguments arg_recorder wrote to `path`, once the file is there; nothing after 10 s.
std::optional<std::vector<std::string>> recordedArguments(const QString& path) {
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path)) {
        if (waited.elapsed() > 10'000) {
            return std::nullopt;
        }
        QThread::msleep(10);
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    std::vector<std::string> arguments;
    std::string current;
    for (const char c : bytes) {
        if (c == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return arguments;
}

// The befehl column as a spreadsheet writes it: in quotes, quotes inside doubled.
std::string csvField(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + '"';
}

AlarmActions actionsOf(const QString& folder, const std::string& befehl, const AlarmEvent& e) {
    const AlarmRulesFile file = readAlarmRules(
        std::string(test::kRulesHeader) + "pocsag;;;;;;" + csvField(befehl) + "\n", folder);
    EXPECT_EQ(file.problems, std::vector<std::string>{});
    return actionsFor(file.rules, e);
}

TEST(StartCommand, HostileTextArrivesAsOneLiteralArgument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string pwned = folder + "/pwned";
    const std::string text = "a \"b\" 'c'; touch " + pwned + "; $(touch " + pwned + ") `touch " +
                             pwned + "` | tee " + pwned + " > " + pwned + "\nzweite  Zeile && " +
                             "%NAME% \\\" ende";
    AlarmEvent e = test::pocsagAlarm("1234567", 'B', text);
    e.name = "Wehr \"Nord\"";
    const std::string out = folder + "/args";
    const AlarmActions actions = actionsOf(
        dir.path(), "\"" LW_ARG_RECORDER "\" \"" + out + "\" --text=%TEXT% \"%NAME% ruft\" %CODE%",
        e);
    ASSERT_EQ(actions.commands.size(), 1u);
    EXPECT_EQ(startCommand(actions.commands[0]), QString());

    const std::optional<std::vector<std::string>> arguments =
        recordedArguments(QString::fromStdString(out));
    ASSERT_TRUE(arguments) << "arg_recorder wrote nothing";
    EXPECT_THAT(*arguments,
                ::testing::ElementsAre("--text=" + text, "Wehr \"Nord\" ruft", "1234567"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pwned)));
}

TEST(StartCommand, RunsInTheFolderOfTheRules) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A relative output path lands in the working folder, which is that of alarme.csv.
    const AlarmActions actions = actionsOf(dir.path(), "\"" LW_ARG_RECORDER "\" relativ %ART%",
                                           test::pocsagAlarm("1234567", 'A', "x"));
    ASSERT_EQ(actions.commands.size(), 1u);
    EXPECT_EQ(startCommand(actions.commands[0]), QString());
    EXPECT_EQ(recordedArguments(dir.filePath("relativ")), std::vector<std::string>{"pocsag"});
}

TEST(StartCommand, AProgramThatDoesNotStartGivesAMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const AlarmActions actions =
        actionsOf(dir.path(), "fehlt/programm %TEXT%", test::pocsagAlarm("1234567", 'A', "x"));
    ASSERT_EQ(actions.commands.size(), 1u);
    const QString message = startCommand(actions.commands[0]);
    EXPECT_TRUE(message.startsWith("alarme.csv Zeile 2: Befehl »" +
                                   QDir(dir.path()).filePath("fehlt/programm") + "« startet nicht"))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("Programm und Pfad prüfen")) << message.toStdString();
}

}  // namespace
}  // namespace lw
