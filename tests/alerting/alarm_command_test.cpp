// The command of a rule: cut into arguments first, then the alarm's fields put in, each
// staying inside its argument.
#include "alerting/alarm_command.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../support/alarm_events.h"

namespace lw {
namespace {

// One command and one alarm, with the flat list they must end as. The name only labels failure
// output.
struct ExpandCase {
    const char* name;
    QString command;
    AlarmEvent event;
    QStringList expected;  // program, then the arguments
};

// GoogleTest finds this overload through the namespace of the argument and prints the case name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const ExpandCase& c, std::ostream* os) {
    *os << c.name;
}

class ExpandCommand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandCommand, PutsTheFieldsIntoTheirArguments) {
    const ExpandCase& c = GetParam();
    // The folder stands for the one the rules lie in: a relative program path is resolved against
    // it, and it comes back as the working directory.
    const Result<CommandTemplate> command = CommandTemplate::parse(c.command, "/etc/leitwerk");
    // A refused command ends the test here, since the lines below dereference the result.
    ASSERT_TRUE(command) << command.error();
    const AlarmCommand expanded = command->expand(c.event, 7);
    // The program is put in front of the arguments so that one comparison covers both, including
    // how many arguments there are and which are empty.
    EXPECT_EQ(QStringList{expanded.program} + expanded.arguments, c.expected);
    EXPECT_EQ(expanded.line, 7u);
    EXPECT_EQ(expanded.workingDirectory, "/etc/leitwerk");
}

AlarmEvent named(AlarmEvent e, std::string name) {
    e.name = std::move(name);
    return e;
}

const AlarmEvent kFms = named(test::fmsAlarm("62350001", '3', "Brand Gartenhaus"), "HLF 20");
// Quotes, a command substitution, a pipe, a redirection, a line break and a closing backslash in
// one text. The %NAME% inside shows whether inserted text is searched again: the case names this
// alarm X, so a second pass would put X there.
const AlarmEvent kHostile =
    test::pocsagAlarm("1234567", 'B', "a \"b\" 'c'; $(rm -rf ~) `id` | x > y\nz %NAME% \\");

// A percent sign that opens no known form stays as it is: in 50%%CODE% the first one is kept and
// the second opens %CODE%, which gives 50%12345. Blanks and tabs part the arguments before any
// field goes in, so HLF 20 stays one argument without quotes. A program with a folder is joined to
// the base folder and tidied, so skripte/../alarm.sh becomes /etc/leitwerk/alarm.sh, while a bare
// name is left alone. The \xDF literal is split because the e after it would count as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandCommand,
    ::testing::Values(ExpandCase{"EveryPlaceholder",
                                 "prog %CODE% %NAME% %TEXT% %ZEIT% %ART% %STATUS% %KANAL%",
                                 kFms,
                                 {"prog", "62350001", "HLF 20", "Brand Gartenhaus",
                                  "12.03.2011 18:05:12", "fms", "3", "1"}},
                      ExpandCase{"InsideALargerArgument",
                                 "prog --wer=%NAME%/%STATUS% \"Alarm %CODE%: %TEXT%\"",
                                 kFms,
                                 {"prog", "--wer=HLF 20/3", "Alarm 62350001: Brand Gartenhaus"}},
                      ExpandCase{"PlaceholderTwiceAndSideBySide",
                                 "prog %CODE%%CODE% %code%",
                                 test::zveiAlarm("12345"),
                                 {"prog", "1234512345", "12345"}},
                      ExpandCase{"EmptyFieldsStayEmptyArguments",
                                 "prog %TEXT% %STATUS% %NAME%",
                                 test::zveiAlarm("12345"),
                                 {"prog", "", "", ""}},
                      ExpandCase{"PercentSignsThatAreNoPlaceholder",
                                 "prog 100% %% %1 %CODE %a-b% 50%%CODE%",
                                 test::zveiAlarm("12345"),
                                 {"prog", "100%", "%%", "%1", "%CODE", "%a-b%", "50%12345"}},
                      ExpandCase{"HostileTextStaysOneArgumentAndIsNotSearchedAgain",
                                 "prog -m %TEXT% --",
                                 named(kHostile, "X"),
                                 {"prog", "-m",
                                  "a \"b\" 'c'; $(rm -rf ~) `id` | x > y\nz %NAME% \\", "--"}},
                      ExpandCase{"QuotesGroupAndTripleQuotesAreAQuote",
                                 "prog \"a b\"  c\t\"\"\"x\"\"\"",
                                 kFms,
                                 {"prog", "a b", "c", "\"x\""}},
                      ExpandCase{"WindowsTextOfTheAlarm",
                                 "prog %TEXT%",
                                 test::pocsagAlarm("1234567", 'A',
                                                   "Stra\xDF"
                                                   "e \x80"),
                                 {"prog", QString::fromUtf8("Straße €")}},
                      ExpandCase{"ProgramWithAFolderIsTakenBesideTheFile",
                                 "skripte/../alarm.sh",
                                 kFms,
                                 {"/etc/leitwerk/alarm.sh"}},
                      ExpandCase{"QuotedProgramWithBlanks",
                                 "\"/opt/mein programm/run\" %ART%",
                                 kFms,
                                 {"/opt/mein programm/run", "fms"}},
                      ExpandCase{"BareProgramIsSearchedAsUsual",
                                 "notify-send %ART%",
                                 kHostile,
                                 {"notify-send", "pocsag"}}));

struct ParseCase {
    const char* name;
    QString command;
    std::string problem;  // empty: the command is taken
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommand, RefusesWhatWouldRunTheAlarmsText) {
    const Result<CommandTemplate> command = CommandTemplate::parse(GetParam().command, "/r");
    EXPECT_EQ(command.ok() ? std::string() : command.error(), GetParam().problem);
    // Checked on its own as well, because a refusal with an empty message would pass the
    // comparison above as a success.
    EXPECT_EQ(command.ok(), GetParam().problem.empty());
}

// Builds the refusal for programs that would read the alarm's text as commands. The name is
// expected without folder, in small letters and without .exe, so C:\Windows\System32\CMD.EXE is
// reported as cmd; a batch file keeps its ending but loses a trailing dot.
std::string interprets(const std::string& program) {
    return "Befehl: " + program +
           " würde Zeichen des Alarmtexts als Befehle ausführen; ein Skript aufrufen und ihm "
           "die Platzhalter als Argumente geben";
}

// What counts for a shell is where the placeholder stands: inside the script after -c, also when
// bundled as in -lc, it is refused, but behind the script it arrives as $1 and is plain data.
// Interpreters and batch files without a placeholder are accepted, since nothing from the alarm
// reaches them. Three quotes make one literal quote and open nothing, so the single quote of "a b
// is an error and """a is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommand,
    ::testing::Values(
        ParseCase{"PlainProgram", "/usr/bin/notify-send Alarm %TEXT%", ""},
        ParseCase{"PlaceholderAsProgram", "%NAME%",
                  "Befehl: im Programm selbst ist kein Platzhalter erlaubt"},
        ParseCase{"PlaceholderInsideProgram", "/opt/%ART%/run",
                  "Befehl: im Programm selbst ist kein Platzhalter erlaubt"},
        ParseCase{"ShellScriptWithPlaceholder", "sh -c \"echo %TEXT%\"", interprets("sh")},
        ParseCase{"ShellOptionsBeforeScript", "/bin/bash -e -lc %TEXT%", interprets("bash")},
        ParseCase{"ShellScriptArgumentsAreData", "sh -c \"echo \"\"\"$1\"\"\"\" sh %TEXT%", ""},
        ParseCase{"ShellRunningAScriptFile", "bash /opt/alarm.sh %TEXT%", ""},
        ParseCase{"ShellWithoutPlaceholders", "sh -c \"echo fest\"", ""},
        ParseCase{"Cmd", "cmd /c echo %TEXT%", interprets("cmd")},
        ParseCase{"CmdExeWithFolder", "C:\\Windows\\System32\\CMD.EXE /k %CODE%",
                  interprets("cmd")},
        ParseCase{"PowerShell", "powershell.exe -Command Write-Host %TEXT%",
                  interprets("powershell")},
        ParseCase{"BatchFileNameWithTrailingDot", "\"C:\\x\\alarm.bat.\" %TEXT%",
                  interprets("alarm.bat")},
        ParseCase{"BatchFileWithoutPlaceholders", "alarm.cmd fest", ""},
        ParseCase{"UnknownPlaceholder", "prog %TXT%",
                  "Befehl: unbekannter Platzhalter %TXT%; möglich sind %CODE% %NAME% %TEXT% "
                  "%ZEIT% %ART% %STATUS% %KANAL% %OFFENSEIT%"},
        ParseCase{"UnclosedQuote", "prog \"a b", "Befehl: Anführungszeichen nicht geschlossen"},
        ParseCase{"TripleQuoteIsNoOpening", "prog \"\"\"a", ""},
        ParseCase{"EmptyQuotes", "\"\"", "Befehl ohne Programm"}));

}  // namespace
}  // namespace lw
