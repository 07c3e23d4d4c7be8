/*
 * Turns the text of a command column into a program with arguments cut at their placeholders, and
 * later fills in the fields of an alarm. parse() checks the quotes, lets QProcess split the text,
 * cuts each token into pieces and refuses commands whose program would read placeholder text as
 * commands. expand() only joins the stored pieces with field values, so an alarm can change the
 * content of an argument but not the number of arguments. A template is not changed by expand()
 * and can be used for one alarm after another.
 */
#include "alerting/alarm_command.h"

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "core/cp1252.h"

namespace lw {

namespace {

struct PlaceholderName {
    const char* name;
    Placeholder placeholder;
};

// Needs one entry for each value of Placeholder: expand() takes its array size from here and uses
// the enum value as index, so a value without an entry could index past the end.
constexpr std::array<PlaceholderName, 8> kPlaceholders{{
    {"CODE", Placeholder::Code},
    {"NAME", Placeholder::Name},
    {"TEXT", Placeholder::Text},
    {"ZEIT", Placeholder::Time},
    {"ART", Placeholder::Kind},
    {"STATUS", Placeholder::Status},
    {"KANAL", Placeholder::Channel},
    {"OFFENSEIT", Placeholder::OpenFor},
}};

// ASCII letters only. An empty word is none, which keeps "%%" as ordinary text.
bool isLetters(QStringView word) {
    if (word.isEmpty()) {
        return false;
    }
    for (const QChar c : word) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) {
            return false;
        }
    }
    return true;
}

std::optional<Placeholder> placeholderNamed(QStringView word) {
    for (const PlaceholderName& p : kPlaceholders) {
        // Case does not count: %code% and %CODE% are the same.
        if (word.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
            return p.placeholder;
        }
    }
    return std::nullopt;
}

// Mirrors the quoting of QProcess::splitCommand, which says nothing about a quote left open:
// a command cut off there would start with arguments the user did not write.
bool quotesClosed(const QString& text) {
    // A run of quotes is judged at the next other character: one quote opens or closes, two change
    // nothing, three stand for a quote character and start the count again. With "a b" in quotes,
    // the first quote takes effect at the a, the second only after the loop.
    int quoteCount = 0;
    bool inQuote = false;
    for (const QChar c : text) {
        if (c == u'"') {
            if (++quoteCount == 3) {
                quoteCount = 0;
            }
            continue;
        }
        if (quoteCount == 1) {
            inQuote = !inQuote;
        }
        quoteCount = 0;
    }
    // A quote at the very end has no character after it to settle it.
    if (quoteCount == 1) {
        inQuote = !inQuote;
    }
    return !inQuote;
}

// `token` cut at its placeholders. A '%' that does not open a word of letters closed by
// another '%' is an ordinary character ("100%", "%%").
Result<CommandTemplate::Token> parseToken(const QString& token) {
    // Traced with "100%-%CODE%": the first '%' is followed by "-" and then '%', which is no word,
    // so it joins the literal; the search goes on right behind it and finds CODE. The pieces are
    // the literal "100%-" and the placeholder Code.
    CommandTemplate::Token pieces;
    QString literal;
    qsizetype at = 0;
    while (at < token.size()) {
        const qsizetype open = token.indexOf(u'%', at);
        if (open < 0) {
            literal += QStringView(token).mid(at);
            break;
        }
        literal += QStringView(token).mid(at, open - at);
        const qsizetype close = token.indexOf(u'%', open + 1);
        const QStringView word =
            close < 0 ? QStringView() : QStringView(token).mid(open + 1, close - open - 1);
        if (!isLetters(word)) {
            literal += u'%';
            // Steps over this one '%' only, since the next one may open a real placeholder.
            at = open + 1;
            continue;
        }
        const std::optional<Placeholder> placeholder = placeholderNamed(word);
        // A word of letters that is not in the table is an error, not literal text, so that a
        // misspelled %CDOE% is told when the rules are read and not passed on with an alarm.
        if (!placeholder) {
            return fail("unbekannter Platzhalter %" + word.toString().toStdString() +
                        "%; möglich sind " + kPlaceholderList);
        }
        if (!literal.isEmpty()) {
            // The exchange empties `literal` for the text after this placeholder. The
            // Placeholder::Code in a literal piece only fills the member; isPlaceholder decides.
            pieces.push_back({std::exchange(literal, {}), false, Placeholder::Code});
        }
        pieces.push_back({{}, true, *placeholder});
        at = close + 1;
    }
    if (!literal.isEmpty()) {
        pieces.push_back({literal, false, Placeholder::Code});
    }
    return pieces;
}

bool hasPlaceholder(const CommandTemplate::Token& token) {
    for (const CommandTemplate::Piece& piece : token) {
        if (piece.isPlaceholder) {
            return true;
        }
    }
    return false;
}

// The program's file name in lower case as Windows finds it: trailing dots and blanks do
// not count there, nor ".exe".
QString programName(const QString& program) {
    // Both separators count on every platform. Without one, lastIndexOf gives -1 and the name
    // starts at 0. "C:\Tools\CMD.EXE. " becomes "cmd.exe. ", then "cmd.exe", then "cmd".
    const qsizetype folder = std::max(program.lastIndexOf(u'/'), program.lastIndexOf(u'\\'));
    QString name = program.mid(folder + 1).toLower();
    while (name.endsWith(u'.') || name.endsWith(u' ')) {
        name.chop(1);
    }
    if (name.endsWith(QLatin1String(".exe"))) {
        name.chop(4);
    }
    return name;
}

bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return name == QLatin1String(n); });
}

// An option of a POSIX shell that holds 'c': the next argument is a script ("-c", "-ec").
bool isScriptOption(const CommandTemplate::Token& token) {
    if (token.size() != 1 || token.front().isPlaceholder) {
        return false;
    }
    const QString& text = token.front().literal;
    // A lone "-" is no option, and "--rcfile" fails below at its second dash although it holds a
    // 'c'.
    if (text.size() < 2 || text[0] != u'-' || !text.contains(u'c')) {
        return false;
    }
    return std::all_of(text.begin() + 1, text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// Whether `program` would read an alarm's text in its arguments as commands: a batch file
// (Windows runs it through cmd.exe, which reads quotes, '&' and '%' in every argument),
// cmd and PowerShell, and a POSIX shell's "-c" script. Elsewhere a field stays data.
bool interpretsPlaceholders(const QString& program,
                            const std::vector<CommandTemplate::Token>& arguments) {
    const QString name = programName(program);
    // For batch files, cmd and PowerShell one placeholder in whichever argument is enough to
    // refuse the command.
    const bool anyPlaceholder = std::any_of(arguments.begin(), arguments.end(), hasPlaceholder);
    if (name.endsWith(QLatin1String(".bat")) || name.endsWith(QLatin1String(".cmd")) ||
        isOneOf(name, {"cmd", "powershell", "pwsh"})) {
        return anyPlaceholder;
    }
    if (!isOneOf(name, {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ash", "busybox"})) {
        return false;
    }
    // Set once an option such as "-c" has been passed. In sh -c "echo %TEXT%" the token after it
    // holds a placeholder, so the answer is true; in sh alarm.sh %TEXT% no such option comes and
    // the answer is false.
    bool script = false;
    for (const CommandTemplate::Token& token : arguments) {
        if (script && hasPlaceholder(token)) {
            return true;
        }
        if (isScriptOption(token)) {
            script = true;
        } else if (script && !token.empty() && !token.front().isPlaceholder &&
                   !token.front().literal.startsWith(u'-')) {
            // The script itself; the arguments after it are its $0, $1, ...: data.
            return false;
        }
    }
    return false;
}

QString valueOf(Placeholder placeholder, const AlarmEvent& event,
                std::optional<std::int64_t> openSeconds) {
    switch (placeholder) {
        case Placeholder::Code:
            return fromCp1252(event.code);
        case Placeholder::Name:
            return fromCp1252(event.name);
        case Placeholder::Text:
            return fromCp1252(event.text);
        case Placeholder::Time:
            return fromCp1252(event.stamp.date + ' ' + event.stamp.time);
        case Placeholder::Kind:
            return QLatin1String(alarmKindName(event.kind));
        case Placeholder::Status:
            // Empty for the other kinds, and for an FMS alarm whose status is a blank.
            return event.kind == AlarmKind::Fms && event.status != ' '
                       ? fromCp1252(std::string_view(&event.status, 1))
                       : QString();
        case Placeholder::Channel:
            return QString::number(event.channel);
        case Placeholder::OpenFor:
            return openSeconds ? QString::number(*openSeconds) : QString();
    }
    return {};
}

}  // namespace

Result<CommandTemplate> CommandTemplate::parse(const QString& text, const QString& folder) {
    // Comes before the split, because the tokens no longer show that a quote was left open.
    if (!quotesClosed(text)) {
        return fail("Befehl: Anführungszeichen nicht geschlossen");
    }
    const QStringList tokens = QProcess::splitCommand(text);
    if (tokens.isEmpty()) {
        return fail("Befehl ohne Programm");
    }
    CommandTemplate command;
    command.m_folder = folder;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Result<Token> token = parseToken(tokens[i]);
        if (!token) {
            return fail("Befehl: " + token.error());
        }
        // The first token is the program. It goes through parseToken as well, so an unknown
        // placeholder in it is reported like one in an argument.
        if (i == 0) {
            if (hasPlaceholder(*token)) {
                // The alarm must never choose what runs.
                return fail("Befehl: im Programm selbst ist kein Platzhalter erlaubt");
            }
            command.m_program = tokens[0];
            continue;
        }
        command.m_arguments.push_back(std::move(*token));
    }
    if (interpretsPlaceholders(command.m_program, command.m_arguments)) {
        return fail("Befehl: " + programName(command.m_program).toStdString() +
                    " würde Zeichen des Alarmtexts als Befehle ausführen; ein Skript aufrufen und "
                    "ihm die Platzhalter als Argumente geben");
    }
    // Only a relative path with a separator is joined to the folder, and cleanPath resolves its
    // dots: "../bin/ruf" with the folder "/a/b" becomes "/a/bin/ruf". Absolute paths and bare
    // names stay as written.
    const bool hasFolder = command.m_program.contains(u'/') || command.m_program.contains(u'\\');
    if (hasFolder && QDir::isRelativePath(command.m_program)) {
        command.m_program = QDir::cleanPath(QDir(folder).filePath(command.m_program));
    }
    return command;
}

AlarmCommand CommandTemplate::expand(const AlarmEvent& event, std::size_t line,
                                     std::optional<std::int64_t> openSeconds) const {
    AlarmCommand out;
    out.program = m_program;
    out.workingDirectory = m_folder;
    out.line = line;
    out.arguments.reserve(static_cast<qsizetype>(m_arguments.size()));
    // Each field is converted once, however often it stands in the command.
    std::array<std::optional<QString>, kPlaceholders.size()> values;
    for (const Token& token : m_arguments) {
        QString argument;
        for (const Piece& piece : token) {
            if (!piece.isPlaceholder) {
                argument += piece.literal;
                continue;
            }
            // An unset optional means not converted yet; a field that is empty is stored as an
            // empty string and not converted again.
            std::optional<QString>& value = values[static_cast<std::size_t>(piece.placeholder)];
            if (!value) {
                value = valueOf(piece.placeholder, event, openSeconds);
            }
            argument += *value;
        }
        // Added even when empty: without it, the arguments behind an empty field would move up one
        // place and the program would take them for others.
        out.arguments.push_back(std::move(argument));
    }
    return out;
}

}  // namespace lw
