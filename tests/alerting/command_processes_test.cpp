// A rule's command started for real: the alarm's text reaches the program as one argument,
// byte for byte, and nothing in it is run; what goes wrong with it is told, and a command that
// does not end is ended.
#include "alerting/command_processes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../support/alarm_events.h"
#include "alerting/alarm_rules.h"

namespace lw {
namespace {

// Runs the event loop until `done` or 10 s have passed; whether it came.
bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 10'000) {
            return false;
        }
        // qWait keeps delivering Qt events while it waits; with a plain sleep here, the end of a
        // process watched through the event loop could go unnoticed.
        QTest::qWait(10);
    }
    return true;
}

// Owns everything one test needs. The members are destroyed in reverse order, so `processes` goes
// first, while the clock and the `reports` its callback writes to still exist; keep it declared
// last.
class Processes {
  public:
    explicit Processes(int timeLimit = 60)
        : processes(clock, timeLimit, [this](const QString& m) { reports.push_back(m); }) {}
    FixedClock clock;
    std::vector<QString> reports;
    CommandProcesses processes;

    // Launched and waited for until it has ended.
    bool run(const AlarmCommand& command) {
        processes.launch(command);
        // A command that could not start has to leave the count at 0 as well, since
        // AProgramThatDoesNotStartGivesAMessage goes through here too.
        return waitUntil([this] { return processes.count() == 0; });
    }
};

// The arguments arg_recorder wrote to `path`, once the file is there; nothing after 10 s.
std::optional<std::vector<std::string>> recordedArguments(const QString& path) {
    QElapsedTimer waited;
    waited.start();
    // Existence is enough to wait for: arg_recorder writes to a .part file and renames it after
    // closing, so the file is complete once it has this name.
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
    // A NUL ends an argument, so "a\0\0" gives "a" and an empty string, and newlines inside an
    // argument survive. Bytes after the last NUL would be dropped.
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
        // For example, a "b" becomes "a ""b""" once the outer quotes are on.
        out += c == '"' ? "\"\"" : std::string(1, c);
    }
    return out + '"';
}

// Goes the whole way from file text to command: the rule is parsed, then matched against `e`. It
// stands below the header, hence the "Zeile 2" in messages. The check on problems is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
AlarmActions actionsOf(const QString& folder, const std::string& befehl, const AlarmEvent& e) {
    const AlarmRulesFile file = readAlarmRules(
        std::string(test::kRulesHeader) + "pocsag;;;;;;" + csvField(befehl) + "\n", folder);
    EXPECT_EQ(file.problems, std::vector<std::string>{});
    return actionsFor(file.rules, e);
}

TEST(CommandProcesses, HostileTextArrivesAsOneLiteralArgument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string pwned = folder + "/pwned";
    // Tries several ways a shell could be brought to create `pwned`: a semicolon, both forms of
    // command substitution, a pipe, a redirection, a new line and &&. The %NAME% in the text must
    // arrive as it stands, so replaced text is not searched for placeholders again.
    const std::string text = "a \"b\" 'c'; touch " + pwned + "; $(touch " + pwned + ") `touch " +
                             pwned + "` | tee " + pwned + " > " + pwned + "\nzweite  Zeile && " +
                             "%NAME% \\\" ende";
    AlarmEvent e = test::pocsagAlarm("1234567", 'B', text);
    e.name = "Wehr \"Nord\"";
    const std::string out = folder + "/args";
    // --text=%TEXT% has no quotes around it, yet must stay one argument despite the spaces in the
    // text. That holds only if the command is split before the placeholders are filled in.
    const AlarmActions actions = actionsOf(
        dir.path(), "\"" LW_ARG_RECORDER "\" \"" + out + "\" --text=%TEXT% \"%NAME% ruft\" %CODE%",
        e);
    ASSERT_EQ(actions.commands.size(), 1u);
    Processes p;
    ASSERT_TRUE(p.run(actions.commands[0]));
    EXPECT_EQ(p.reports, std::vector<QString>{});

    const std::optional<std::vector<std::string>> arguments =
        recordedArguments(QString::fromStdString(out));
    ASSERT_TRUE(arguments) << "arg_recorder wrote nothing";
    EXPECT_THAT(*arguments,
                ::testing::ElementsAre("--text=" + text, "Wehr \"Nord\" ruft", "1234567"));
    // Checked after the command has ended, so a `touch` run on the way would have left its file by
    // now.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pwned)));
}

TEST(CommandProcesses, RunsInTheFolderOfTheRules) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A relative output path lands in the working folder, which is that of alarme.csv.
    const AlarmActions actions = actionsOf(dir.path(), "\"" LW_ARG_RECORDER "\" relativ %ART%",
                                           test::pocsagAlarm("1234567", 'A', "x"));
    ASSERT_EQ(actions.commands.size(), 1u);
    Processes p;
    ASSERT_TRUE(p.run(actions.commands[0]));
    // The optional is compared directly with the vector, so a file that never appeared fails here
    // as well.
    EXPECT_EQ(recordedArguments(dir.filePath("relativ")), std::vector<std::string>{"pocsag"});
}

TEST(CommandProcesses, AProgramThatDoesNotStartGivesAMessage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const AlarmActions actions =
        actionsOf(dir.path(), "fehlt/programm %TEXT%", test::pocsagAlarm("1234567", 'A', "x"));
    ASSERT_EQ(actions.commands.size(), 1u);
    Processes p;
    ASSERT_TRUE(p.run(actions.commands[0]));
    ASSERT_EQ(p.reports.size(), 1u);
    const QString& message = p.reports[0];
    // The program's relative path is reported as resolved against the rules' folder. Whatever
    // stands between this beginning and the end checked below is left open.
    EXPECT_TRUE(message.startsWith("alarme.csv Zeile 2: Befehl »" +
                                   QDir(dir.path()).filePath("fehlt/programm") + "« startet nicht"))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith("Programm und Pfad prüfen")) << message.toStdString();
}

AlarmCommand helper(QStringList arguments) {
    AlarmCommand command;
    command.program = LW_COMMAND_HELPER;
    command.arguments = std::move(arguments);
    command.line = 7;
    return command;
}

// The 7 must match the line set in helper().
QString helperName() {
    return QStringLiteral("alarme.csv Zeile 7: Befehl »" LW_COMMAND_HELPER "«");
}

TEST(CommandProcesses, AFailedCommandIsToldWithTheFirstLineOfItsErrorOutput) {
    struct Case {
        const char* name;
        QStringList arguments;
        std::vector<QString> reports;
    };
    // The expected text is the first line that is not blank, trimmed, with a control character
    // inside it turned into a space: ESC between "SMS" and "[31m" leaves "SMS [31m". Of 300
    // characters 200 stay, followed by " …". With status 0 nothing is reported, whatever was
    // written to standard error.
    const Case cases[] = {
        {"status and error line",
         {"--stderr", "Modem antwortet nicht\nzweite Zeile\n", "--exit", "3"},
         {helperName() + " endete mit Status 3: Modem antwortet nicht"}},
        {"blank lines and control characters",
         {"--stderr", "\r\n   \n\tSMS\x1b[31m fehlgeschlagen\r\nweiter", "--exit", "1"},
         {helperName() + " endete mit Status 1: SMS [31m fehlgeschlagen"}},
        {"status without error output", {"--exit", "2"}, {helperName() + " endete mit Status 2"}},
        {"a long line is cut",
         {"--stderr", QString(300, u'x'), "--exit", "1"},
         {helperName() + " endete mit Status 1: " + QString(200, u'x') + " …"}},
        {"error output of a command that succeeded", {"--stderr", "nur ein Hinweis"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Processes p;
        ASSERT_TRUE(p.run(helper(c.arguments)));
        EXPECT_EQ(p.reports, c.reports);
    }
}

TEST(CommandProcesses, ACommandRunningLongerThanTheLimitIsEnded) {
    for (const bool ignoresTheRequest : {false, true}) {
        SCOPED_TRACE(ignoresTheRequest ? "killed" : "asked to end");
        Processes p(60);
        // The sleep is 60 real seconds, far beyond the 10 s of waitUntil, so the helper cannot end
        // by itself and make the test pass.
        QStringList arguments{"--stderr", "warte auf Modem\n", "--sleep", "60000"};
        if (ignoresTheRequest) {
            // The helper handles its options in order, so the 300 ms wait below must also cover
            // this one; asked to end earlier, it would still die of SIGTERM.
            arguments.push_back("--ignore-term");
        }
        p.clock.setSteadySeconds(100);
        p.processes.launch(helper(arguments));
        EXPECT_TRUE(p.processes.running()) << "the runner must tick while it runs";
        // Long enough for the helper to start and write its line.
        QTest::qWait(300);
        // Started at 100 with a limit of 60: at 160 exactly 60 s have passed, which is still
        // allowed, and at 161 the limit is exceeded.
        p.clock.setSteadySeconds(160);
        p.processes.tick();
        QTest::qWait(200);
        ASSERT_EQ(p.processes.count(), 1u) << "ended at the limit, not beyond it";
        p.clock.setSteadySeconds(161);
        p.processes.tick();
        if (ignoresTheRequest) {
            QTest::qWait(300);
            EXPECT_EQ(p.processes.count(), 1u);
            // Five seconds after the request at 161, a command that ignored it is killed.
            p.clock.setSteadySeconds(166);
            p.processes.tick();
        }
        ASSERT_TRUE(waitUntil([&] { return p.processes.count() == 0; }));
        // Both ways of ending give this one message, without a second one about the exit status or
        // the kill.
        EXPECT_EQ(p.reports, std::vector<QString>{helperName() +
                                                  " lief länger als 60 s und wurde beendet "
                                                  "(BefehlSek in leitwerk.ini): warte auf Modem"});
    }
}

TEST(CommandProcesses, WithoutALimitACommandRunsOn) {
    Processes p(0);
    p.processes.launch(helper({"--sleep", "500"}));
    // Without a limit no ticks are needed, and the tick below, far in the future, must not end the
    // command.
    EXPECT_FALSE(p.processes.running()) << "nothing to watch";
    p.clock.setSteadySeconds(100'000);
    p.processes.tick();
    ASSERT_TRUE(waitUntil([&] { return p.processes.count() == 0; }));
    EXPECT_EQ(p.reports, std::vector<QString>{});
}

TEST(CommandProcesses, EndingTheProgramEndsItsCommandsWithoutHanging) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString late = dir.filePath("spaet");
    QElapsedTimer ending;
    {
        Processes p;
        p.processes.launch(helper({"--sleep", "700", "--touch", late}));
        p.processes.launch(helper({"--ignore-term", "--sleep", "700", "--touch", late}));
        // Gives both helpers time to start, and the second to begin ignoring SIGTERM, before the
        // closing brace destroys `p`.
        QTest::qWait(200);
        ending.start();
    }
    EXPECT_LT(ending.elapsed(), 2000);
    // With the 200 ms above this makes at least 1200 ms since the launch, well past the 700 ms
    // after which a surviving helper would create the file.
    QTest::qWait(1000);
    EXPECT_FALSE(QFile::exists(late)) << "a command ran on after the program";
}

}  // namespace
}  // namespace lw
