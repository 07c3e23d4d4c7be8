// alarme.csv: which rows become rules, what is said about the others, and which actions an
// alarm sets off.
#include "alerting/alarm_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "../support/alarm_events.h"
#include "core/cp1252_from_utf8.h"

namespace lw {
namespace {

using test::kRulesHeader;

// Problems are reported in Windows-1252, but the literals here are UTF-8. The » is two bytes in
// the source and one in the report, so a direct comparison would fail.
std::vector<std::string> inCp1252(const std::vector<std::string>& utf8) {
    std::vector<std::string> out;
    for (const std::string& s : utf8) {
        out.push_back(cp1252FromUtf8(s));
    }
    return out;
}

// Reduces the rules to the line each came from, which is enough to tell which rows were taken and
// in what order.
std::vector<std::size_t> linesOf(const AlarmRules& rules) {
    std::vector<std::size_t> lines;
    for (const AlarmRule& r : rules.rules) {
        lines.push_back(r.line);
    }
    return lines;
}

// The bytes of a whole file and what reading them must give. A row can appear in both lists: an
// unusable sound is reported, yet its rule stays.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> ruleLines;  // the rows that became rules
    std::vector<std::string> problems;   // UTF-8
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadAlarmRules : public ::testing::TestWithParam<FileCase> {};

TEST_P(ReadAlarmRules, UsesTheGoodRowsAndNamesTheLineOfEachBadOne) {
    const FileCase& c = GetParam();
    // Works on bytes alone; the folder is only the base for relative sound and program paths.
    const AlarmRulesFile file = readAlarmRules(c.bytes, "/etc/leitwerk");
    EXPECT_EQ(linesOf(file.rules), c.ruleLines);
    // The full messages are compared in file order, so a changed wording or an extra report fails
    // here too.
    EXPECT_EQ(file.problems, inCp1252(c.problems));
}

std::string rows(const std::string& body) {
    return kRulesHeader + body;
}

INSTANTIATE_TEST_SUITE_P(
    Layout, ReadAlarmRules,
    ::testing::Values(
        FileCase{"EveryKindAndColumn",
                 rows("zvei;12345;;1;ja;nein;\n"
                      "fms;6235??\?\?/3;Brand;alarm.wav;1;1;notify-send %CODE%\n"
                      "pocsag;1234567B;^F3;;0;;\n"
                      "POCSAG;12345*;;JA;Nein;;\n"
                      "fms;*/5;;;;;\n"
                      "fms;/a;;;;;\n"
                      "zvei;;;;;;\n"
                      "pocsag;*;;;;;\n"
                      "fms;6235??\?\?/f*;;;;;\n"
                      "fms;/L3;;;;;\n"
                      "fms;*/*?;;;;;\n"),
                 {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                 {}},
        FileCase{"BomCrLfCommentsBlanksAndHeaderOfAnyCase",
                 "\xEF\xBB\xBF# Alarmregeln\r\n\r\n ART ; Muster;TEXT;ton;Hinweis;vorne;BEFEHL\r\n"
                 "  # zweiter Kommentar\r\n\r\n zvei ; 12345 ;;1;;;\r\n",
                 {6},
                 {}},
        FileCase{"QuotedFieldsHoldSemicolons",
                 rows("pocsag;1234567;\"a;b\";;1;;\"prog \"\"x y\"\" %TEXT%\"\n"),
                 {2},
                 {}},
        FileCase{"WrongHeaderRejectsTheFile",
                 "art,muster,text,ton,hinweis,vorne,befehl\nzvei,12345,,1,,,\n",
                 {},
                 {"alarme.csv Zeile 1: Kopfzeile muss »art;muster;text;ton;hinweis;vorne;befehl« "
                  "(wahlweise weiter mit »;quittieren;eskalation«) lauten; die Datei wird nicht "
                  "verwendet"}},
        // The optional columns come in their order, from the end only.
        FileCase{"OptionalColumnOutOfOrder",
                 "art;muster;text;ton;hinweis;vorne;befehl;eskalation\nzvei;12345;;1;;;;\n",
                 {},
                 {"alarme.csv Zeile 1: Kopfzeile muss »art;muster;text;ton;hinweis;vorne;befehl« "
                  "(wahlweise weiter mit »;quittieren;eskalation«) lauten; die Datei wird nicht "
                  "verwendet"}},
        FileCase{"OnlyAHeader", rows(""), {}, {}}, FileCase{"EmptyFile", "", {}, {}}));

INSTANTIATE_TEST_SUITE_P(
    BadRows, ReadAlarmRules,
    ::testing::Values(
        FileCase{"UnknownKind",
                 rows("zvei;12345;;1;;;\nzwei;12345;;1;;;\nfms;;;1;;;\n"),
                 {2, 4},
                 {"alarme.csv Zeile 3: Art »zwei« ist weder zvei, fms, pocsag noch probe"}},
        FileCase{"ProbeTakesNoCode",
                 rows("probe;;;1;;;\n"
                      "Probe; * ;;;1;;\n"
                      "probe;12345;;;;;\n"
                      "probe;PROBE;;;;;\n"
                      "probe;;Nord;;;;\n"),
                 {2, 3, 6},
                 {"alarme.csv Zeile 4: Muster »12345« bleibt beim Probealarm leer oder *",
                  "alarme.csv Zeile 5: Muster »PROBE« bleibt beim Probealarm leer oder *"}},
        FileCase{"Patterns",
                 rows("zvei;1234;;;;;\n"
                      "zvei;12*45;;;;;\n"
                      "fms;6235000G;;;;;\n"
                      "fms;62350001/33;;;;;\n"
                      "fms;62350001/;;;;;\n"
                      "pocsag;1234567E;;;;;\n"
                      "pocsag;1234567*;;;;;\n"
                      "zvei;12345/3;;;;;\n"
                      "fms;62350001/X3;;;;;\n"
                      "fms;62350001/F33;;;;;\n"),
                 {8},
                 {"alarme.csv Zeile 2: Muster »1234« ist kein fünfstelliger ZVEI-Code",
                  "alarme.csv Zeile 3: Muster »12*45«: * steht nur am Ende",
                  "alarme.csv Zeile 4: Muster »6235000G« ist keine achtstellige FMS-Kennung aus "
                  "Hexziffern (wahlweise mit /Status)",
                  "alarme.csv Zeile 5: Muster »62350001/33«: nach / steht ein Statuszeichen "
                  "(Ziffer oder Buchstabe) oder ?, davor wahlweise L (vom Fahrzeug), F (zum "
                  "Fahrzeug) oder * (beide)",
                  "alarme.csv Zeile 6: Muster »62350001/«: nach / steht ein Statuszeichen "
                  "(Ziffer oder Buchstabe) oder ?, davor wahlweise L (vom Fahrzeug), F (zum "
                  "Fahrzeug) oder * (beide)",
                  "alarme.csv Zeile 7: Muster »1234567E« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne",
                  "alarme.csv Zeile 9: Muster »12345/3« ist kein fünfstelliger ZVEI-Code",
                  "alarme.csv Zeile 10: Muster »62350001/X3«: nach / steht ein Statuszeichen "
                  "(Ziffer oder Buchstabe) oder ?, davor wahlweise L (vom Fahrzeug), F (zum "
                  "Fahrzeug) oder * (beide)",
                  "alarme.csv Zeile 11: Muster »62350001/F33«: nach / steht ein Statuszeichen "
                  "(Ziffer oder Buchstabe) oder ?, davor wahlweise L (vom Fahrzeug), F (zum "
                  "Fahrzeug) oder * (beide)"}},
        FileCase{"Texts",
                 rows("zvei;12345;Brand;;;;\n"
                      "pocsag;;(Brand;;;;\n"
                      "fms;;[a-;;;;\n"
                      "pocsag;;Brand|THL;;;;\n"),
                 {5},
                 {"alarme.csv Zeile 2: ZVEI-Alarme haben keinen Text; die Spalte text leer lassen",
                  "alarme.csv Zeile 3: Text »(Brand« ist kein gültiger regulärer Ausdruck: "
                  "missing closing parenthesis an Stelle 7",
                  "alarme.csv Zeile 4: Text »[a-« ist kein gültiger regulärer Ausdruck: missing "
                  "terminating ] for character class an Stelle 4"}},
        FileCase{"YesNoColumns",
                 rows("zvei;;;;vielleicht;;\nzvei;;;;;2;\nzvei;;;;;;\n"),
                 {4},
                 {"alarme.csv Zeile 2: hinweis »vielleicht« ist weder ja/1 noch nein/0",
                  "alarme.csv Zeile 3: vorne »2« ist weder ja/1 noch nein/0"}},
        FileCase{"SoundThatIsNoWaveFileSoundsTheBuiltInOne",
                 rows("zvei;;;musik.mp3;;;\n"),
                 {2},
                 {"alarme.csv Zeile 2: Tondatei »/etc/leitwerk/musik.mp3« ist keine WAV-Datei; "
                  "es erklingt der eingebaute Ton"}},
        FileCase{"ColumnCount",
                 rows("zvei;12345;;1\nzvei;12345;;1;;;;x\nzvei;\"12345;;1;;;\n"),
                 {},
                 {"alarme.csv Zeile 2: 4 Felder statt 7",
                  "alarme.csv Zeile 3: 8 Felder statt 7; ein Text mit Semikolon gehört in "
                  "Anführungszeichen",
                  "alarme.csv Zeile 4: Anführungszeichen nicht geschlossen"}},
        FileCase{"Commands",
                 rows("zvei;;;;;;%TEXT% -x\n"
                      "zvei;;;;;;/bin/echo %TXT%\n"
                      "zvei;;;;;;/bin/echo \"a %TEXT%\n"
                      "zvei;;;;;;alarm.BAT %TEXT%\n"
                      "zvei;;;;;;alarm.cmd fest\n"
                      "zvei;;;;;;\"\"\"\"\"\"\n"),
                 {6},
                 {"alarme.csv Zeile 2: Befehl: im Programm selbst ist kein Platzhalter erlaubt",
                  "alarme.csv Zeile 3: Befehl: unbekannter Platzhalter %TXT%; möglich sind "
                  "%CODE% %NAME% %TEXT% %ZEIT% %ART% %STATUS% %KANAL% %OFFENSEIT%",
                  "alarme.csv Zeile 4: Befehl: Anführungszeichen nicht geschlossen",
                  "alarme.csv Zeile 5: Befehl: alarm.bat würde Zeichen des Alarmtexts als "
                  "Befehle ausführen; ein Skript aufrufen und ihm die Platzhalter als Argumente "
                  "geben",
                  "alarme.csv Zeile 7: Befehl ohne Programm"}}));

TEST(ReadAlarmRules, TakesTheValuesOfAGoodRow) {
    // One row with small letters, a detour in the sound path and a relative program, and one with
    // an absolute sound path, to see what is normalised and what is kept.
    const AlarmRulesFile file =
        readAlarmRules(rows("fms;6235??\?\?/c;^Brand;sounds/../alarm.WAV;ja;1;skripte/a.sh x\n"
                            "pocsag;;;/usr/share/alarm.wav;;;\n"),
                       "/etc/leitwerk");
    // The elements are accessed by index below, so a missing rule must end the test here; the
    // problems are printed to tell why it is missing.
    ASSERT_EQ(file.rules.rules.size(), 2u) << ::testing::PrintToString(file.problems);
    const AlarmRule& fms = file.rules.rules[0];
    EXPECT_EQ(fms.kind, AlarmKind::Fms);
    // The code pattern holds only the part before the slash; the status is kept apart from it.
    EXPECT_EQ(fms.code->text(), "6235????");
    // Written as c in the row: the status is stored as a capital, so either case in the file
    // matches.
    EXPECT_EQ(fms.status, 'C');
    EXPECT_EQ(fms.sound, AlarmSound::File);
    // The folder is put in front and sounds/.. drops out, while the capitals of the ending stay as
    // written.
    EXPECT_EQ(fms.soundFile, "/etc/leitwerk/alarm.WAV");
    EXPECT_TRUE(fms.notify);
    EXPECT_TRUE(fms.raise);
    // The command is optional and is dereferenced in the next line.
    ASSERT_TRUE(fms.command);
    EXPECT_EQ(fms.command->program(), "/etc/leitwerk/skripte/a.sh");
    // An absolute path is not joined to the folder.
    EXPECT_EQ(file.rules.rules[1].soundFile, "/usr/share/alarm.wav");
}

// The limit drops the surplus rows but keeps the rules read so far, and it is reported once, not
// once for each surplus row.
TEST(ReadAlarmRules, StopsAtTheLimitOfRules) {
    std::string bytes = kRulesHeader;
    // Five good rows more than allowed, so that the cut does not depend on a row being bad.
    for (std::size_t i = 0; i < kMaxAlarmRules + 5; ++i) {
        bytes += "zvei;12345;;;;;\n";
    }
    bytes += "zvei;1;;;;;\n";  // bad, but past the limit: not looked at
    const AlarmRulesFile file = readAlarmRules(bytes, "");
    EXPECT_EQ(file.rules.rules.size(), kMaxAlarmRules);
    EXPECT_EQ(file.problems,
              inCp1252({"alarme.csv Zeile 1002: mehr als 1000 Regeln; diese und alle weiteren "
                        "Zeilen übergangen"}));
}

// ---- Matching ---------------------------------------------------------------------------

struct Expected {
    // The defaults describe an alarm that sets off nothing, which is what kNothing relies on.
    AlarmSound sound = AlarmSound::None;
    QString soundFile;
    bool notify = false;
    bool raise = false;
    std::vector<std::size_t> commandLines;  // the rules whose commands run, in order
};

// A set of rule rows and one alarm that is held against all of them at once.
struct MatchCase {
    const char* name;
    std::string rows;  // under the header, so the first row is line 2
    AlarmEvent event;
    Expected expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionsFor : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ActionsFor, GivesTheActionsOfEveryMatchingRule) {
    const MatchCase& c = GetParam();
    const AlarmRulesFile file = readAlarmRules(kRulesHeader + c.rows, "/r");
    // The rows must be free of mistakes. A mistyped row would be dropped, and a case that expects
    // nothing would then pass without testing the match.
    ASSERT_EQ(file.problems, std::vector<std::string>{});
    // Matches the alarm against the rules and merges the actions of those that fit. Nothing is
    // played, shown or started here.
    const AlarmActions a = actionsFor(file.rules, c.event);
    EXPECT_EQ(a.sound, c.expected.sound);
    EXPECT_EQ(a.soundFile, c.expected.soundFile);
    EXPECT_EQ(a.notify, c.expected.notify);
    EXPECT_EQ(a.raise, c.expected.raise);
    std::vector<std::size_t> lines;
    // A command carries the line of its rule, so the list shows which rules contributed a command
    // and that they keep the order of the file.
    for (const AlarmCommand& command : a.commands) {
        lines.push_back(command.line);
    }
    EXPECT_EQ(lines, c.expected.commandLines);
    // any() must be true as soon as one of the four actions is there. The sound file is left out,
    // since it only matters together with the sound.
    EXPECT_EQ(a.any(), c.expected.sound != AlarmSound::None || c.expected.notify ||
                           c.expected.raise || !c.expected.commandLines.empty());
}

using test::fmsAlarm;
using test::pocsagAlarm;
using test::zveiAlarm;

// Short names that keep the expected values in the tables below on one line.
constexpr AlarmSound kNone = AlarmSound::None;
constexpr AlarmSound kBuiltIn = AlarmSound::BuiltIn;
constexpr AlarmSound kFile = AlarmSound::File;

// A telegram the control centre sent to the vehicle.
AlarmEvent toVehicle(AlarmEvent e) {
    // The builder sets '0', from the vehicle; the directions L, F and * are told apart by this
    // field.
    e.direction = '1';
    return e;
}

// Marks the alarm as a repeat; the last of the combined cases expects that no rule acts on it.
AlarmEvent duplicated(AlarmEvent e) {
    e.duplicate = true;
    return e;
}

// Only the notification, given in the order of the fields: sound, sound file, notify, raise,
// command lines. Most matching cases use this one action, so that they test the match and not the
// merging.
const Expected kNotified{kNone, {}, true, false, {}};
const Expected kNothing{};

INSTANTIATE_TEST_SUITE_P(
    Codes, ActionsFor,
    ::testing::Values(
        MatchCase{"ZveiExact", "zvei;12345;;;1;;\n", zveiAlarm("12345"), kNotified},
        MatchCase{"ZveiOtherCode", "zvei;12345;;;1;;\n", zveiAlarm("12346"), kNothing},
        MatchCase{"ZveiWildcards", "zvei;12?4*;;;1;;\n", zveiAlarm("12945"), kNotified},
        MatchCase{"ZveiWildcardsNoMatch", "zvei;12?4*;;;1;;\n", zveiAlarm("12355"), kNothing},
        MatchCase{"EmptyPatternTakesTheWholeKind", "zvei;;;;1;;\n", zveiAlarm("99999"), kNotified},
        MatchCase{"OtherKindNeverMatches", "fms;*;;;1;;\npocsag;;;;1;;\n", zveiAlarm("12345"),
                  kNothing},
        MatchCase{"FmsIdentifierAnyStatus", "fms;6235????;;;1;;\n", fmsAlarm("62351234", '7'),
                  kNotified},
        MatchCase{"FmsIdentifierInSmallLetters", "fms;6235abcd;;;1;;\n", fmsAlarm("6235abcd", '7'),
                  kNotified},
        MatchCase{"FmsWithStatus", "fms;62350001/3;;;1;;\n", fmsAlarm("62350001", '3'), kNotified},
        MatchCase{"FmsOtherStatus", "fms;62350001/3;;;1;;\n", fmsAlarm("62350001", '4'), kNothing},
        MatchCase{"FmsStatusLetterEitherCase", "fms;*/a;;;1;;\n", fmsAlarm("62350001", 'A'),
                  kNotified},
        MatchCase{"FmsAnyIdentifierWithStatus", "fms;*/5;;;1;;\n", fmsAlarm("12345678", '5'),
                  kNotified},
        MatchCase{"PocsagAddressTakesEverySubAddress", "pocsag;1234567;;;1;;\n",
                  pocsagAlarm("1234567", 'C'), kNotified},
        MatchCase{"PocsagAddressWithoutSubAddress", "pocsag;1234567;;;1;;\n",
                  pocsagAlarm("1234567", ' '), kNotified},
        MatchCase{"PocsagSubAddress", "pocsag;1234567B;;;1;;\n", pocsagAlarm("1234567", 'B'),
                  kNotified},
        MatchCase{"PocsagOtherSubAddress", "pocsag;1234567B;;;1;;\n", pocsagAlarm("1234567", 'A'),
                  kNothing},
        MatchCase{"PocsagSubAddressButNoneSent", "pocsag;1234567B;;;1;;\n",
                  pocsagAlarm("1234567", ' '), kNothing},
        MatchCase{"PocsagAnySubAddressOfAPattern", "pocsag;123456??;;;1;;\n",
                  pocsagAlarm("1234560", 'D'), kNotified},
        MatchCase{"PocsagOpenPattern", "pocsag;12345*;;;1;;\n", pocsagAlarm("1234599", 'A'),
                  kNotified},
        MatchCase{"PocsagOpenPatternNoMatch", "pocsag;12345*;;;1;;\n", pocsagAlarm("1234499", 'A'),
                  kNothing}));

INSTANTIATE_TEST_SUITE_P(
    FmsDirections, ActionsFor,
    ::testing::Values(MatchCase{"StatusAloneIsFromTheVehicle", "fms;62350001/3;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '3')), kNothing},
                      MatchCase{"LIsFromTheVehicle", "fms;62350001/L3;;;1;;\n",
                                fmsAlarm("62350001", '3'), kNotified},
                      MatchCase{"LIsNotToTheVehicle", "fms;62350001/l3;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '3')), kNothing},
                      MatchCase{"FIsToTheVehicle", "fms;62350001/F3;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '3')), kNotified},
                      MatchCase{"FIsNotFromTheVehicle", "fms;62350001/f3;;;1;;\n",
                                fmsAlarm("62350001", '3'), kNothing},
                      MatchCase{"StarTakesToTheVehicle", "fms;62350001/*3;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '3')), kNotified},
                      MatchCase{"StarTakesFromTheVehicle", "fms;62350001/*3;;;1;;\n",
                                fmsAlarm("62350001", '3'), kNotified},
                      MatchCase{"StarStillWantsTheStatus", "fms;62350001/*3;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '4')), kNothing},
                      MatchCase{"AnyStatusToTheVehicle", "fms;*/F?;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", 'P')), kNotified},
                      MatchCase{"AnyStatusFromTheVehicleOnly", "fms;*/?;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", 'P')), kNothing},
                      MatchCase{"WithoutSlashEitherDirection", "fms;6235????;;;1;;\n",
                                toVehicle(fmsAlarm("62350001", '3')), kNotified}));

// The expression is searched for anywhere in the text and ignores case, so ^ is needed to tie it
// to the start: ^THL does not find Info THL. The rule is UTF-8 and the alarm Windows-1252, and
// both must be decoded before ü can match the byte \xDC. That literal is split because the B after
// it is a hex digit. An empty text fails even a single dot, which needs one character, and a code
// and a text in the same rule must both fit.
INSTANTIATE_TEST_SUITE_P(
    Texts, ActionsFor,
    ::testing::Values(MatchCase{"RegexFound", "pocsag;;B[0-9] ;;1;;\n",
                                pocsagAlarm("1234567", 'A', "F3 B2 Feuer"), kNotified},
                      MatchCase{"RegexNotFound", "pocsag;;B[0-9] ;;1;;\n",
                                pocsagAlarm("1234567", 'A', "THL 1 Person"), kNothing},
                      MatchCase{"RegexIgnoresCase", "fms;;brand;;1;;\n",
                                fmsAlarm("62350001", '3', "BRAND"), kNotified},
                      MatchCase{"RegexAnchored", "pocsag;;^THL;;1;;\n",
                                pocsagAlarm("1234567", 'A', "Info THL"), kNothing},
                      MatchCase{"RegexOnWindows1252Text", "pocsag;;übergang;;1;;\n",
                                pocsagAlarm("1234567", 'A',
                                            "BAHN\xDC"
                                            "BERGANG"),
                                kNotified},
                      MatchCase{"RegexAndCodeBothNeeded", "pocsag;7654321;Brand;;1;;\n",
                                pocsagAlarm("1234567", 'A', "Brand"), kNothing},
                      MatchCase{"RegexOnEmptyText", "fms;;.;;1;;\n", fmsAlarm("62350001", '3'),
                                kNothing}));

// The argument ends up in the text of the probe, where the text column of a probe rule can search
// for it: von leitstelle fits the default but not Wache 2. The date is arbitrary.
AlarmEvent probe(const std::string& who = "Leitstelle Nord") {
    return probeEvent({"14.12.2026", "08:15:00"}, who);
}

// A probe tests the chain: it sets off the rules written for probes, and a real alarm's rules
// never; nor does a probe rule ever act on a real alarm.
INSTANTIATE_TEST_SUITE_P(
    Probes, ActionsFor,
    ::testing::Values(
        MatchCase{"ProbeRuleOnAProbe",
                  "probe;;;1;1;1;melde %TEXT%\n",
                  probe(),
                  {kBuiltIn, {}, true, true, {2}}},
        MatchCase{"ProbeRuleWithStar", "probe;*;;;1;;\n", probe(), kNotified},
        MatchCase{"ProbeRuleTextOfWhoRaisedIt", "probe;;von leitstelle;;1;;\n", probe(), kNotified},
        MatchCase{"ProbeRuleOtherText", "probe;;von leitstelle;;1;;\n", probe("Wache 2"), kNothing},
        MatchCase{"ProbeRuleNotOnZvei", "probe;;;1;1;1;a\n", zveiAlarm("12345"), kNothing},
        MatchCase{"ProbeRuleNotOnFms", "probe;;;1;1;1;a\n", fmsAlarm("62350001", '3'), kNothing},
        MatchCase{"ProbeRuleNotOnPocsag", "probe;;Probe;1;1;1;a\n",
                  pocsagAlarm("1234567", 'A', "Probealarm ausgel\xF6st von Leitstelle Nord"),
                  kNothing},
        MatchCase{"RulesOfTheOtherKindsNotOnAProbe",
                  "zvei;;;1;1;1;a\nfms;*;;1;1;1;b\npocsag;;;1;1;1;c\nfms;;Probe;1;;;\n"
                  "pocsag;;.;1;;;\n",
                  probe(), kNothing}));

INSTANTIATE_TEST_SUITE_P(Combined, ActionsFor,
                         ::testing::Values(MatchCase{"FirstRuleWithASoundChoosesIt",
                                                     "zvei;12345;;;;1;a\n"
                                                     "zvei;123*;;eins.wav;;;b\n"
                                                     "zvei;*;;1;1;;\n"
                                                     "zvei;;;zwei.wav;;;c\n",
                                                     zveiAlarm("12345"),
                                                     {kFile, "/r/eins.wav", true, true, {2, 3, 5}}},
                                           MatchCase{"BuiltInSoundBeforeAFile",
                                                     "fms;;;1;;;\nfms;;;x.wav;;;\n",
                                                     fmsAlarm("62350001", '3'),
                                                     {kBuiltIn, {}, false, false, {}}},
                                           MatchCase{"OnlyTheMatchingRulesAdd",
                                                     "pocsag;1234567A;;;1;;a\n"
                                                     "pocsag;1234567B;;1;;1;b\n"
                                                     "pocsag;;Brand;;;;c\n",
                                                     pocsagAlarm("1234567", 'A', "Brand"),
                                                     {kNone, {}, true, false, {2, 4}}},
                                           MatchCase{"RuleWithoutActionsMatchesWithoutEffect",
                                                     "zvei;12345;;;;;\n", zveiAlarm("12345"),
                                                     kNothing},
                                           MatchCase{"DuplicateGetsNothing", "zvei;;;1;1;1;a\n",
                                                     duplicated(zveiAlarm("12345")), kNothing}));

// ---- Loading from the folder ------------------------------------------------------------

void write(const QString& path, const std::string& bytes) {
    // The file is closed when this object goes out of scope, so the bytes are on disk before the
    // caller loads the folder.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is passed explicitly, so the bytes go out as they are, including a zero byte if
    // there were one.
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The rules are optional: a folder without alarme.csv gives no rules and, unlike an unreadable
// file, no message either.
TEST(LoadAlarmRules, WithoutTheFileNothingChanges) {
    QTemporaryDir dir;
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    EXPECT_TRUE(file.rules.rules.empty());
    EXPECT_TRUE(file.problems.empty());
}

TEST(LoadAlarmRules, AMissingSoundFileSoundsTheBuiltInOne) {
    QTemporaryDir dir;
    // Four bytes are enough, since the test needs a plain file with the right ending and not one
    // that can be played.
    write(dir.filePath("da.wav"), "RIFF");
    // The codes differ only to keep the two rules apart; no alarm is matched here.
    write(dir.filePath("alarme.csv"), rows("zvei;1????;;da.wav;;;\nzvei;2????;;weg.wav;;;\n"));
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    ASSERT_EQ(file.rules.rules.size(), 2u);
    // A sound file that exists is kept with its full path, although its neighbour is replaced.
    EXPECT_EQ(file.rules.rules[0].sound, AlarmSound::File);
    EXPECT_EQ(file.rules.rules[0].soundFile, dir.filePath("da.wav"));
    // The rule survives with another sound, so a deleted file does not silence the alarm.
    EXPECT_EQ(file.rules.rules[1].sound, AlarmSound::BuiltIn);
    // Only the second row is named. The path appears in the message with the separators of the
    // platform, so the expected text is built the same way.
    EXPECT_EQ(file.problems,
              inCp1252({"alarme.csv Zeile 3: Tondatei »" +
                        QDir::toNativeSeparators(dir.filePath("weg.wav")).toStdString() +
                        "« fehlt; es erklingt der eingebaute Ton"}));
}

TEST(LoadAlarmRules, AFileThatCannotBeReadIsReported) {
    QTemporaryDir dir;
    // A folder of that name exists but is no plain file, which gives the same report on every
    // platform without touching access rights.
    ASSERT_TRUE(QDir(dir.path()).mkdir("alarme.csv"));
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    EXPECT_TRUE(file.rules.rules.empty());
    EXPECT_EQ(file.problems, std::vector<std::string>{
                                 "alarme.csv ist keine normale Datei und wird nicht verwendet"});
}

TEST(LoadAlarmRules, AnOversizeFileIsNotUsed) {
    QTemporaryDir dir;
    // Starts with a good rule, so that an empty result can only come from the size.
    std::string bytes = rows("zvei;;;1;;;\n");
    // One byte over the limit of 10 * 1024 * 1024. The padding is line breaks, which count as
    // blank lines and would bring no message of their own.
    bytes.resize(10 * 1024 * 1024 + 1, '\n');
    write(dir.filePath("alarme.csv"), bytes);
    const AlarmRulesFile file = loadAlarmRules(dir.path());
    EXPECT_TRUE(file.rules.rules.empty());
    EXPECT_EQ(file.problems, inCp1252({"alarme.csv: Datei ist größer als 10 MB und wird nicht "
                                       "verwendet"}));
}

// Keeps the documentation in step with the parser: the example is cut out of the readme and read
// like a real file.
TEST(ReadAlarmRules, TheExampleOfTheReadmeHoldsNoMistake) {
    // The path is a macro that must be defined when this test is compiled.
    QFile readme(LW_README);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const std::string text = readme.readAll().toStdString();
    // The search includes the line break after the last column, so the readme must show the header
    // without the optional columns.
    const std::size_t start = text.find(kRulesHeader);
    ASSERT_NE(start, std::string::npos);
    // The example ends at the closing fence of its code block; the fence itself is not passed on,
    // as it would be read as a row.
    const std::size_t end = text.find("```", start);
    ASSERT_NE(end, std::string::npos);
    const AlarmRulesFile file = readAlarmRules(text.substr(start, end - start), "/x");
    // The count guards against an example that was cut short. It has to be changed together with
    // the readme.
    EXPECT_EQ(file.rules.rules.size(), 6u);
    EXPECT_EQ(file.problems, std::vector<std::string>{});
}

// The same check for the example file as a whole, comments and blank lines included.
TEST(ReadAlarmRules, TheExampleFileHoldsNoMistake) {
    QFile example(LW_EXAMPLES_DIR "/alarme.csv");
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray bytes = example.readAll();
    const AlarmRulesFile file = readAlarmRules(bytes.toStdString(), "/x");
    // Together with the empty list of problems this shows that the four rules were really read; an
    // empty file would have no problems either.
    EXPECT_EQ(file.rules.rules.size(), 4u);
    EXPECT_EQ(file.problems, std::vector<std::string>{});
}

}  // namespace
}  // namespace lw
