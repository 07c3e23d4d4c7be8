// The command options.
#include <gtest/gtest.h>

#include "core/command_options.h"

namespace lw {
namespace {

TEST(CommandOptions, ReadsEveryOption) {
    // Dereferenced without a check, since these arguments are expected to parse. The short form -v
    // stands in for the version option here.
    const CommandOptions o =
        *parseCommandOptions({"--config", "/srv/alarm", "--timer-divisor", "20", "-v", "--help",
                              "--ohne-fenster", "--daten", "/var/lib/leitwerk"});
    EXPECT_EQ(o.configDir, "/srv/alarm");
    EXPECT_EQ(o.dataDir, "/var/lib/leitwerk");
    EXPECT_EQ(o.timerDivisor, 20);
    EXPECT_TRUE(o.version);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.withoutWindow);

    // An empty argument list is valid and yields the defaults: no folders chosen, a divisor of 1,
    // which leaves the waits undivided, and no switch set.
    const CommandOptions none = *parseCommandOptions({});
    EXPECT_FALSE(none.configDir);
    EXPECT_FALSE(none.dataDir);
    EXPECT_EQ(none.timerDivisor, 1);
    EXPECT_FALSE(none.help || none.version || none.withoutWindow);
}

// The history's own options go to it whole; --config and --daten still pick the folders, before
// or after.
TEST(CommandOptions, HistoryTakesWhatFollowsIt) {
    // Of the eleven arguments, the three folder options with their values are taken out, which
    // leaves five for the history, "--verlauf" itself first. --config appears twice, once on each
    // side, and the later "/srv/alarm" replaces "/a".
    const CommandOptions o =
        *parseCommandOptions({"--config", "/a", "--verlauf", "--max", "5", "--config", "/srv/alarm",
                              "--daten", "/var/lib/leitwerk", "--suche", "x"});
    EXPECT_EQ(o.historyCommand,
              (std::vector<std::string>{"--verlauf", "--max", "5", "--suche", "x"}));
    EXPECT_EQ(o.configDir, "/srv/alarm");
    EXPECT_EQ(o.dataDir, "/var/lib/leitwerk");
    const CommandOptions import = *parseCommandOptions({"--verlauf-import", "a.dat", "b.dat"});
    EXPECT_EQ(import.historyCommand,
              (std::vector<std::string>{"--verlauf-import", "a.dat", "b.dat"}));
    EXPECT_TRUE(parseCommandOptions({})->historyCommand.empty());
    // A folder option without its value is an error here too; it must not slip through to the
    // history as one of its own arguments.
    EXPECT_EQ(parseCommandOptions({"--verlauf", "--config"}).error(),
              "--config erwartet einen Wert");
    EXPECT_EQ(parseCommandOptions({"--verlauf", "--max", "5", "--daten"}).error(),
              "--daten erwartet einen Wert");
}

// One request to the running program; the folder still comes from --config, before or after.
TEST(CommandOptions, ReadsOneCommandForTheRunningProgram) {
    struct Case {
        std::vector<std::string> args;
        std::string option;
        std::string target;
    };
    // The folder and divisor options may stand on either side of the command, and neither may end
    // up as its target. The target stays empty for the two commands that take none.
    const Case cases[] = {
        {{"--status"}, "--status", ""},
        {{"--probealarm", "--config", "/srv/alarm"}, "--probealarm", ""},
        {{"--config", "/srv/alarm", "--quittieren", "alle"}, "--quittieren", "alle"},
        {{"--quittieren", "0193c1f2-7a3b", "--timer-divisor", "5"},
         "--quittieren",
         "0193c1f2-7a3b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Result<CommandOptions> o = parseCommandOptions(c.args);
        ASSERT_TRUE(o.ok()) << o.error();
        // Fatal, because the next lines reach into the optional call.
        ASSERT_TRUE(o->controlCall);
        EXPECT_EQ(o->controlCall->option, c.option);
        EXPECT_EQ(o->controlCall->target, c.target);
    }
    // An ordinary option must not be mistaken for a request to a running program.
    EXPECT_FALSE(parseCommandOptions({"--ohne-fenster"})->controlCall);
    struct Refused {
        std::vector<std::string> args;
        std::string message;
    };
    // An empty target counts as a missing one. With two commands the message names the later one
    // first: "--status --probealarm" is reported as "--probealarm und --status". The last two
    // cases combine a command with options that concern this process and not the running one.
    const Refused refused[] = {
        {{"--quittieren"}, "--quittieren erwartet eine Alarm-ID oder \"alle\""},
        {{"--quittieren", ""}, "--quittieren erwartet eine Alarm-ID oder \"alle\""},
        {{"--status", "--probealarm"},
         "--probealarm und --status gehen nicht zusammen: ein Befehl auf einmal"},
        {{"--status", "--ohne-fenster"},
         "--status fragt ein laufendes Leitwerk und geht nicht mit --ohne-fenster"},
        {{"--status", "--verlauf"},
         "--status fragt ein laufendes Leitwerk und geht nicht mit --verlauf"},
    };
    for (const Refused& c : refused) {
        // Labels the case with its first two arguments; the size check keeps a case with a single
        // argument from reading past the end.
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Result<CommandOptions> parsed = parseCommandOptions(c.args);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), c.message);
    }
}

// The message is what main prints behind "leitwerk: " before it ends with exit code 2.
TEST(CommandOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Used for values that are present but unusable: 0 and 1001 lie just outside the range, and
    // "5x" must not be read as 5. A missing value gets the general message instead.
    const std::string divisor = "--timer-divisor erwartet eine Zahl von 1 bis 1000";
    const auto unknown = [](const std::string& arg) {
        return "unbekannte Angabe \"" + arg + "\" (--help zeigt, was möglich ist)";
    };
    // An empty value is treated like a missing one. Options are matched exactly, so
    // "--ohne-fenster=1" and the spelling with an underscore are unknown, and so is a bare word
    // such as "telnet.ini".
    const Case cases[] = {
        {{"--config"}, "--config erwartet einen Wert"},
        {{"--config", ""}, "--config erwartet einen Wert"},
        {{"--daten"}, "--daten erwartet einen Wert"},
        {{"--daten", ""}, "--daten erwartet einen Wert"},
        {{"--config", "/etc/leitwerk", "--daten"}, "--daten erwartet einen Wert"},
        {{"--timer-divisor", "0"}, divisor},
        {{"--timer-divisor", "1001"}, divisor},
        {{"--timer-divisor", "5x"}, divisor},
        {{"--timer-divisor"}, "--timer-divisor erwartet einen Wert"},
        {{"--konfig", "x"}, unknown("--konfig")},
        {{"--ohne-fenster=1"}, unknown("--ohne-fenster=1")},
        {{"--ohne_fenster"}, unknown("--ohne_fenster")},
        {{"telnet.ini"}, unknown("telnet.ini")},
        // The first fault counts; nothing after it is read.
        {{"--help", "--konfig", "--timer-divisor", "0"}, unknown("--konfig")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const Result<CommandOptions> parsed = parseCommandOptions(c.args);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), c.message);
    }
}

TEST(CommandOptions, UsageAndVersionAreGerman) {
    // Searches for fragments, so the help can be reworded around them. The program name in the
    // first one is the argument passed in.
    EXPECT_NE(usageText("leitwerk").find("Aufruf: leitwerk [Optionen]"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--config ORDNER"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--daten ORDNER"), std::string::npos);
    EXPECT_NE(usageText("leitwerk").find("--ohne-fenster"), std::string::npos);
    for (const char* command : {"--status", "--quittieren ID|alle", "--probealarm"}) {
        EXPECT_NE(usageText("leitwerk").find(command), std::string::npos) << command;
    }
    // A prefix test: the version behind the name may change without touching this test.
    EXPECT_EQ(versionText().rfind("Leitwerk Telnet-Client ", 0), 0U);
}

}  // namespace
}  // namespace lw
