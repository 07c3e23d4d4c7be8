/*
 * Reads the alarm rules from their table file and finds what they ask for when an alarm comes.
 * loadAlarmRules checks and reads the file, readAlarmRules turns its rows into rules, and a second
 * pass in loadAlarmRules replaces sound files that cannot be used. A row with a mistake is
 * reported and left out while the others still count. actionsFor goes through the rules in file
 * order and merges all that match into one set of actions. Messages are built as Windows-1252, so
 * the UTF-8 literals with umlauts are converted on the way.
 */
#include "alerting/alarm_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "core/cp1252.h"
#include "core/cp1252_from_utf8.h"
#include "core/regular_file.h"
#include "names/csv_line.h"
#include "names/file_problems.h"
#include "names/table_file.h"

namespace lw {

namespace {

constexpr std::array<std::string_view, 9> kHeader{
    "art", "muster", "text", "ton", "hinweis", "vorne", "befehl", "quittieren", "eskalation"};
// Indexes into the fields of a row, in the order of kHeader; a new column has to go into both at
// the same place. parseRow reads up to Eskalation without asking for the size, so it needs nine
// fields even for a file that leaves out the optional columns.
enum Column : std::size_t {
    Art,
    Muster,
    Text,
    Ton,
    Hinweis,
    Vorne,
    Befehl,
    Quittieren,
    Eskalation
};
// A file written before acknowledgement existed ends after befehl.
constexpr std::size_t kOptionalColumns = 2;

// Long enough to recognize a value, short enough to keep a message on one line.
constexpr std::size_t kShownFieldLength = 40;

char upper(char c) {
    // ASCII only and independent of the locale: bytes of umlauts pass unchanged in either
    // encoding.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameWord(std::string_view field, std::string_view word) {
    // Blanks around the field do not count, nor does case: " Ja " equals "ja". `word` is compared
    // as given and must come without blanks.
    field = withoutBlanks(field);
    if (field.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (upper(field[i]) != upper(word[i])) {
            return false;
        }
    }
    return true;
}

// A field as Unicode for Qt, without the blanks at its ends.
QString unicodeField(std::string_view field, FileEncoding encoding) {
    field = withoutBlanks(field);
    return encoding == FileEncoding::Utf8
               ? QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()))
               : fromCp1252(field);
}

// "Muster »1234x«" with the field as the messages show it, Windows-1252.
std::string shown(std::string_view what, std::string_view field, FileEncoding encoding) {
    return cp1252FromUtf8(std::string(what) + " »") +
           quotedField(withoutBlanks(field), encoding, kShownFieldLength) + cp1252FromUtf8("«");
}

std::optional<AlarmKind> kindOf(std::string_view field) {
    if (sameWord(field, "zvei")) {
        return AlarmKind::Zvei;
    }
    if (sameWord(field, "fms")) {
        return AlarmKind::Fms;
    }
    if (sameWord(field, "pocsag")) {
        return AlarmKind::Pocsag;
    }
    if (sameWord(field, "probe")) {
        return AlarmKind::Probe;
    }
    return std::nullopt;
}

std::string_view formText(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::Zvei:
            return "ist kein fünfstelliger ZVEI-Code";
        case AlarmKind::Fms:
            return "ist keine achtstellige FMS-Kennung aus Hexziffern (wahlweise mit /Status)";
        case AlarmKind::Pocsag:
            return "ist keine siebenstellige Adresse mit Unteradresse A–D oder ohne";
        case AlarmKind::Probe:
            return "bleibt beim Probealarm leer oder *";
    }
    return {};
}

bool isStatusCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

std::optional<FmsDirection> directionOf(char c) {
    switch (upper(c)) {
        case 'L':
            return FmsDirection::FromVehicle;
        case 'F':
            return FmsDirection::ToVehicle;
        case '*':
            return FmsDirection::Either;
        default:
            return std::nullopt;
    }
}

// Whether the telegram went the way the rule asks; '0' is the vehicle's own.
bool directionMatches(FmsDirection wanted, char direction) {
    switch (wanted) {
        case FmsDirection::Either:
            return true;
        case FmsDirection::FromVehicle:
            return direction == '0';
        case FmsDirection::ToVehicle:
            return direction != '0';
    }
    return true;
}

// Fills the code and status of `rule`; a message (UTF-8 after `shown`) when the pattern is
// not of the kind's form.
Result<> parsePattern(std::string_view field, FileEncoding encoding, AlarmRule& rule) {
    // Traced with "62350001/f3": the code part is "62350001", the status part "f3" has two
    // characters, so 'f' gives ToVehicle and '3' the status. "62350001/3" gives FromVehicle and
    // '3'. "62350001/" has no status and is refused.
    const std::string_view pattern = withoutBlanks(field);
    std::string_view codePart = pattern;
    if (rule.kind == AlarmKind::Fms) {
        // Only FMS patterns are split. For the other kinds a '/' stays in the code part and is
        // left to the check of the code.
        const std::size_t slash = pattern.find('/');
        if (slash != std::string_view::npos) {
            codePart = withoutBlanks(pattern.substr(0, slash));
            const std::string_view status = withoutBlanks(pattern.substr(slash + 1));
            // One character is the status: a status of its own is what the vehicle sends.
            const std::optional<FmsDirection> direction =
                status.size() == 1   ? std::optional(FmsDirection::FromVehicle)
                : status.size() == 2 ? directionOf(status.front())
                                     : std::nullopt;
            // The test for empty keeps back() from being called on an empty view; such a pattern
            // is refused by the missing direction.
            const char c = status.empty() ? '\0' : upper(status.back());
            if (!direction || !(c == '?' || c == '*' || isStatusCharacter(c))) {
                return fail(shown("Muster", field, encoding) +
                            cp1252FromUtf8(
                                ": nach / steht ein Statuszeichen (Ziffer oder Buchstabe) oder ?, "
                                "davor wahlweise L (vom Fahrzeug), F (zum Fahrzeug) oder * "
                                "(beide)"));
            }
            rule.direction = *direction;
            rule.status = c == '?' || c == '*' ? '\0' : c;
        }
    }
    // Leaves rule.code unset, which codeMatches takes as a match for every code. For "/3" the code
    // part is empty too, so that rule holds for each vehicle sending status 3.
    if (codePart.empty() || codePart == "*") {
        return {};
    }
    // A probe has no code to match: its rules hold for every probe.
    const std::optional<AliasKind> alias = aliasKindOf(rule.kind);
    if (!alias) {
        return fail(shown("Muster", field, encoding) + ' ' + cp1252FromUtf8(formText(rule.kind)));
    }
    rule.code = AliasKey::parse(codePart, *alias);
    if (rule.code) {
        return {};
    }
    // Only picks the message. In "12*45" the star is at 2 and not the last of five characters, so
    // the user is told about the star; a wrong length or digit gets the general text on the form.
    const std::size_t star = codePart.find('*');
    if (star != std::string_view::npos && star + 1 != codePart.size()) {
        return fail(shown("Muster", field, encoding) + cp1252FromUtf8(": * steht nur am Ende"));
    }
    return fail(shown("Muster", field, encoding) + ' ' + cp1252FromUtf8(formText(rule.kind)));
}

std::optional<bool> yesNo(std::string_view field) {
    // Three answers: an empty field is a no, and nullopt means the field is neither. Most columns
    // make that an error; the ton column takes it for a file name.
    if (withoutBlanks(field).empty() || sameWord(field, "0") || sameWord(field, "nein")) {
        return false;
    }
    if (sameWord(field, "1") || sameWord(field, "ja")) {
        return true;
    }
    return std::nullopt;
}

// Not a row's fault: the rule still alerts, with the built-in sound.
std::string builtInInstead(const QString& file, std::string_view why) {
    return cp1252FromUtf8("Tondatei »") + toCp1252(QDir::toNativeSeparators(file)) +
           cp1252FromUtf8("« " + std::string(why) + "; es erklingt der eingebaute Ton");
}

// The rule in the row; the message for the user when it cannot be used.
Result<AlarmRule> parseRow(const TableRow& row, const QString& folder, FileProblems& problems) {
    AlarmRule rule;
    const std::vector<std::string>& f = row.fields;
    const FileEncoding enc = row.encoding;
    rule.line = row.line;
    // The kind comes first because the form of the pattern and the use of the text column depend
    // on it.
    const std::optional<AlarmKind> kind = kindOf(f[Art]);
    if (!kind) {
        return fail(shown("Art", f[Art], enc) +
                    cp1252FromUtf8(" ist weder zvei, fms, pocsag noch probe"));
    }
    rule.kind = *kind;
    if (Result<> pattern = parsePattern(f[Muster], enc, rule); !pattern) {
        return fail(pattern.error());
    }
    const QString text = unicodeField(f[Text], enc);
    if (!text.isEmpty()) {
        // Refused rather than ignored: the rule would otherwise look narrower than it is, or never
        // match.
        if (rule.kind == AlarmKind::Zvei) {
            return fail(
                cp1252FromUtf8("ZVEI-Alarme haben keinen Text; die Spalte text leer lassen"));
        }
        // Searched for anywhere in the text and without regard to case: "brand" also finds
        // "Wohnungsbrand". A rule for the whole text needs ^ and $.
        QRegularExpression expression(text, QRegularExpression::CaseInsensitiveOption);
        // The offset Qt gives counts from 0, the message from 1.
        if (!expression.isValid()) {
            return fail(shown("Text", f[Text], enc) +
                        cp1252FromUtf8(" ist kein gültiger regulärer Ausdruck: ") +
                        toCp1252(expression.errorString()) + cp1252FromUtf8(" an Stelle ") +
                        std::to_string(expression.patternErrorOffset() + 1));
        }
        // Compiled now, not at the first alarm.
        expression.optimize();
        rule.text = std::move(expression);
    }
    // An empty field already counts as no, so what reaches the else branch is a name. "gong.wav"
    // is taken from the folder of the rules file, an absolute path stays where it points.
    if (const std::optional<bool> sound = yesNo(f[Ton])) {
        rule.sound = *sound ? AlarmSound::BuiltIn : AlarmSound::None;
    } else {
        const QString file = unicodeField(f[Ton], enc);
        rule.soundFile =
            QDir::cleanPath(QDir::isRelativePath(file) ? QDir(folder).filePath(file) : file);
        // Looks at the ending only. Whether the file exists is asked in loadAlarmRules, so that
        // reading the rows does not depend on the sound files on disk.
        if (rule.soundFile.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
            rule.sound = AlarmSound::File;
        } else {
            // soundFile keeps the refused path, which does no harm: AlarmAlerts::alarm passes it
            // on only for AlarmSound::File.
            rule.sound = AlarmSound::BuiltIn;
            problems.row(row.line, builtInInstead(rule.soundFile, "ist keine WAV-Datei"));
        }
    }
    const std::optional<bool> notify = yesNo(f[Hinweis]);
    if (!notify) {
        return fail(shown("hinweis", f[Hinweis], enc) +
                    cp1252FromUtf8(" ist weder ja/1 noch nein/0"));
    }
    rule.notify = *notify;
    const std::optional<bool> raise = yesNo(f[Vorne]);
    if (!raise) {
        return fail(shown("vorne", f[Vorne], enc) + cp1252FromUtf8(" ist weder ja/1 noch nein/0"));
    }
    rule.raise = *raise;
    const QString command = unicodeField(f[Befehl], enc);
    if (!command.isEmpty()) {
        // A command that cannot be used drops the whole row, with its sound and notice, unlike a
        // sound file, which is replaced.
        Result<CommandTemplate> parsed = CommandTemplate::parse(command, folder);
        if (!parsed) {
            return fail(cp1252FromUtf8(parsed.error()));
        }
        rule.command = std::move(*parsed);
    }
    const std::optional<bool> acknowledge = yesNo(f[Quittieren]);
    if (!acknowledge) {
        return fail(shown("quittieren", f[Quittieren], enc) +
                    cp1252FromUtf8(" ist weder ja/1 noch nein/0"));
    }
    rule.acknowledge = *acknowledge;
    const QString escalation = unicodeField(f[Eskalation], enc);
    if (!escalation.isEmpty()) {
        // Relies on the quittieren column having been read into the rule just above.
        if (!rule.acknowledge) {
            // Only an open alarm can stay unanswered.
            return fail(cp1252FromUtf8("eskalation braucht quittieren=ja"));
        }
        Result<CommandTemplate> parsed = CommandTemplate::parse(escalation, folder);
        if (!parsed) {
            return fail(cp1252FromUtf8("Eskalation: " + parsed.error()));
        }
        rule.escalation = std::move(*parsed);
    }
    return rule;
}

bool codeMatches(const AlarmRule& rule, const AlarmEvent& event, std::string_view code) {
    // No code in the pattern: each alarm of the kind matches, with or without a sub-address.
    if (!rule.code) {
        return true;
    }
    // A POCSAG pattern of seven digits does not come in here; it is compared with the address
    // alone below and so holds for all sub-addresses.
    if (rule.kind == AlarmKind::Pocsag && !rule.code->open() && rule.code->length() == 8) {
        // A pattern with a sub-address letter: address and letter.
        if (event.subAddress == ' ' || code.size() != 7) {
            return false;
        }
        // "1234567" with sub-address 'B' becomes "1234567B". The length check above guarantees
        // that the copy fills places 0 to 6 and leaves place 7 for the letter.
        std::array<char, 8> full{};
        std::copy(code.begin(), code.end(), full.begin());
        full[7] = event.subAddress;
        return rule.code->matches(std::string_view(full.data(), full.size()));
    }
    return rule.code->matches(code);
}

}  // namespace

AlarmRulesFile readAlarmRules(std::string_view bytes, const QString& folder) {
    AlarmRulesFile out;
    FileProblems problems(kAlarmRulesFileName);
    bool full = false;
    readTable(
        bytes, kHeader, problems,
        [&](const TableRow& row) {
            // The table is read on to its end; the flag keeps each further row from adding the
            // same message.
            if (full) {
                return;
            }
            // Counts usable rules, not rows: a row with a mistake takes no place. A file with
            // exactly the limit gives no message, since this is only asked when another row comes.
            if (out.rules.rules.size() == kMaxAlarmRules) {
                full = true;
                problems.file(row.line,
                              cp1252FromUtf8("mehr als " + std::to_string(kMaxAlarmRules) +
                                             " Regeln; diese und alle weiteren Zeilen "
                                             "übergangen"));
                return;
            }
            // parseRow may add a problem of its own and still return a rule, as for a sound that
            // is not a WAV file; only a failed result leaves the row out.
            Result<AlarmRule> rule = parseRow(row, folder, problems);
            if (!rule) {
                problems.row(row.line, rule.error());
                return;
            }
            out.rules.rules.push_back(std::move(*rule));
        },
        ';', kOptionalColumns);
    out.problems = problems.take();
    return out;
}

AlarmRulesFile loadAlarmRules(const QString& folder) {
    const QString path = QDir(folder).filePath(
        QString::fromUtf8(kAlarmRulesFileName.data(), kAlarmRulesFileName.size()));
    // Only a plain file: opening a pipe or a device would wait for a writer for ever.
    switch (fileKindAt(std::filesystem::path(path.toStdU16String()))) {
        // No file means no rules, and that is not a problem to report.
        case FileKind::Missing:
            return {};
        case FileKind::NotRegular:
            return {{}, {notRegularFileText(kAlarmRulesFileName)}};
        case FileKind::Regular:
        // Goes on to open(), which fails and gives the message that the file cannot be read.
        case FileKind::Inaccessible:
            break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, {std::string(kAlarmRulesFileName) + ": Datei kann nicht gelesen werden"}};
    }
    // One byte beyond the limit tells an oversize file apart without reading all of it.
    const QByteArray bytes = file.read(static_cast<qint64>(kMaxNameFileBytes) + 1);
    // read() may return the part that came before an error; without this check the rules behind it
    // would be lost without a word.
    if (file.error() != QFileDevice::NoError) {
        return {{}, {std::string(kAlarmRulesFileName) + ": Datei kann nicht gelesen werden"}};
    }
    AlarmRulesFile out = readAlarmRules(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), folder);
    // A collector of its own, as the one in readAlarmRules has already been emptied; its messages
    // are appended after those.
    FileProblems missing(kAlarmRulesFileName);
    for (AlarmRule& rule : out.rules.rules) {
        if (rule.sound != AlarmSound::File) {
            continue;
        }
        // Asked when the rules are loaded, so the user learns of a missing sound now and not by
        // silence at an alarm. The rule itself stays and rings with the built-in sound.
        const FileKind sound = fileKindAt(std::filesystem::path(rule.soundFile.toStdU16String()));
        if (sound != FileKind::Regular) {
            missing.row(rule.line, builtInInstead(rule.soundFile, sound == FileKind::NotRegular
                                                                      ? "ist keine normale Datei"
                                                                      : "fehlt"));
            rule.sound = AlarmSound::BuiltIn;
        }
    }
    for (std::string& message : missing.take()) {
        out.problems.push_back(std::move(message));
    }
    return out;
}

AlarmActions actionsFor(const AlarmRules& rules, const AlarmEvent& event) {
    AlarmActions actions;
    // A repeat gets empty actions: no sound, no command, and no second entry among the open
    // alarms.
    if (event.duplicate) {
        return actions;
    }
    std::string code = event.code;
    // Done once for all rules, since the letters of a hexadecimal FMS identifier may come in
    // either case.
    for (char& c : code) {
        c = upper(c);
    }
    // parsePattern stores the status in upper case, so both sides of the comparison below have the
    // same form.
    const char status = upper(event.status);
    std::optional<QString> text;  // converted once, for the first rule that asks
    for (const AlarmRule& rule : rules.rules) {
        // The kind is tested first, since the code, status and direction of a rule have a meaning
        // only within it. The text comes last, as the costliest test.
        if (rule.kind != event.kind || !codeMatches(rule, event, code) ||
            (rule.status != '\0' && rule.status != status) ||
            (rule.kind == AlarmKind::Fms && !directionMatches(rule.direction, event.direction))) {
            continue;
        }
        if (rule.text) {
            if (!text) {
                text = fromCp1252(event.text);
            }
            if (!rule.text->match(*text).hasMatch()) {
                continue;
            }
        }
        // The first matching rule with a sound decides, in file order: if one asks for the
        // built-in sound and a later one for gong.wav, the built-in sound plays. A rule without
        // sound does not stop a later one from giving it.
        if (actions.sound == AlarmSound::None && rule.sound != AlarmSound::None) {
            actions.sound = rule.sound;
            actions.soundFile = rule.soundFile;
        }
        // One matching rule that says yes is enough; a later no does not take it back.
        actions.notify = actions.notify || rule.notify;
        actions.raise = actions.raise || rule.raise;
        if (rule.command) {
            // Each matching rule adds its command, in file order, with the fields already filled
            // in; the same command in two rules runs twice.
            actions.commands.push_back(rule.command->expand(event, rule.line));
        }
        actions.acknowledge = actions.acknowledge || rule.acknowledge;
        if (rule.escalation) {
            // Kept as a template, unlike the command above: how long the alarm has been open, for
            // %OFFENSEIT%, is known only when the escalation is due. The line goes along for
            // messages.
            actions.escalations.push_back({*rule.escalation, rule.line});
        }
    }
    return actions;
}

}  // namespace lw
