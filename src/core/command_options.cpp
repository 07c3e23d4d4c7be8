/*
 * Turns the argument list into CommandOptions in one pass from left to right and holds the help
 * and version texts. The position is passed by reference to the helpers, which move it onto a
 * value they take, so the loop goes on behind it. The first error ends the parse with its message.
 * A history option takes over the rest of the line, and rules about options that exclude each
 * other are checked where both are known.
 */
#include "core/command_options.h"

#include <charconv>
#include <utility>

namespace lw {

namespace {

// On success at stands on the value, and the caller's loop steps past it; on failure it is
// unchanged. Any text that is not empty counts as a value, even one that begins with a dash.
Result<std::string> valueAfter(const std::vector<std::string>& args, std::size_t& at) {
    if (at + 1 >= args.size() || args[at + 1].empty()) {
        return fail(args[at] + " erwartet einen Wert");
    }
    return args[++at];
}

Result<int> divisorFrom(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so the end is compared too: "10x"
    // is refused although 10 was read. "+5" and an empty text give an error, as does a number too
    // large for int; 0 and 1001 fail on the range.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 1000) {
        return fail("--timer-divisor erwartet eine Zahl von 1 bis 1000");
    }
    return value;
}

// --config and --daten, wherever they stand; false for any other argument.
Result<bool> folderOption(const std::vector<std::string>& args, std::size_t& at,
                          CommandOptions& options) {
    // Points at the field to fill, so that both options share the code below; given twice, the
    // later folder replaces the earlier one.
    std::optional<std::string>* target = nullptr;
    if (args[at] == "--config") {
        target = &options.configDir;
    } else if (args[at] == "--daten") {
        target = &options.dataDir;
    } else {
        // Leaves at where it was, so the caller can still use the argument itself.
        return false;
    }
    Result<std::string> dir = valueAfter(args, at);
    if (!dir) {
        return fail(dir.error());
    }
    *target = std::move(*dir);
    return true;
}

}  // namespace

Result<CommandOptions> parseCommandOptions(const std::vector<std::string>& args) {
    CommandOptions options;
    for (std::size_t at = 0; at < args.size(); ++at) {
        // Refers to the element and not to the position, so it still names the option after a
        // helper has moved at.
        const std::string& arg = args[at];
        if (arg == "--help" || arg == "-h") {
            // Only noted: the loop goes on, and a wrong option further along still fails the whole
            // line.
            options.help = true;
        } else if (arg == "--version" || arg == "-v") {
            options.version = true;
        } else if (arg == "--config" || arg == "--daten") {
            // Only failure matters here; the condition above has already made sure that the option
            // is one of the two.
            if (const Result<bool> taken = folderOption(args, at, options); !taken) {
                return fail(taken.error());
            }
        } else if (arg == "--ohne-fenster") {
            options.withoutWindow = true;
        } else if (arg == "--verlauf" || arg == "--verlauf-import") {
            // Its own options follow; runHistoryCommand reads them.
            options.historyCommand.push_back(arg);
            // Runs to the end of the arguments, which ends the outer loop as well. "--verlauf
            // --max 5 --config D" leaves --verlauf, --max and 5 in historyCommand and D in
            // configDir. An option such as --status standing behind --verlauf also lands in
            // historyCommand and starts no control call.
            for (++at; at < args.size(); ++at) {
                const Result<bool> taken = folderOption(args, at, options);
                if (!taken) {
                    return fail(taken.error());
                }
                if (!*taken) {
                    options.historyCommand.push_back(args[at]);
                }
            }
        } else if (arg == "--status" || arg == "--probealarm" || arg == "--quittieren") {
            // Refuses the same option given twice as well, since one call has room for a single
            // request.
            if (options.controlCall) {
                return fail(arg + " und " + options.controlCall->option +
                            " gehen nicht zusammen: ein Befehl auf einmal");
            }
            // The target stays empty for --status and --probealarm, which take no value.
            ControlCall call{arg, {}};
            if (arg == "--quittieren") {
                Result<std::string> target = valueAfter(args, at);
                if (!target) {
                    // Replaces the general message of valueAfter, to say which values are
                    // possible.
                    return fail("--quittieren erwartet eine Alarm-ID oder \"alle\"");
                }
                call.target = std::move(*target);
            }
            options.controlCall = std::move(call);
        } else if (arg == "--timer-divisor") {
            const Result<std::string> text = valueAfter(args, at);
            if (!text) {
                return fail(text.error());
            }
            // The value is parsed apart from being fetched, so a missing number and a bad one give
            // different messages.
            const Result<int> divisor = divisorFrom(*text);
            if (!divisor) {
                return fail(divisor.error());
            }
            options.timerDivisor = *divisor;
        } else {
            return fail("unbekannte Angabe \"" + arg + "\" (--help zeigt, was möglich ist)");
        }
    }
    // Checked after the loop, because the options may come in either order: "--status
    // --ohne-fenster" and "--ohne-fenster --status" both end here. "--status --verlauf" does too,
    // with historyCommand filled.
    if (options.controlCall && (options.withoutWindow || !options.historyCommand.empty())) {
        return fail(options.controlCall->option +
                    " fragt ein laufendes Leitwerk und geht nicht mit " +
                    (options.withoutWindow ? "--ohne-fenster" : options.historyCommand.front()));
    }
    return options;
}

// The option names and the range of --art and --format are plain text here, not derived from the
// parser, so a new option has to be added in both places. The literals join into one, and each
// line needs its own \n.
std::string usageText(const std::string& programName) {
    return "Aufruf: " + programName +
           " [Optionen]\n"
           "Empfängt Alarme vom Alarmserver FUNKWART und zeigt sie an.\n"
           "\n"
           "Optionen:\n"
           "  --config ORDNER       telnet.ini und AW.dat in diesem Ordner\n"
           "  --daten ORDNER        AW.dat, verlauf.db und die Sperrdatei in diesem Ordner;\n"
           "                        --config wird dann nur gelesen (ohne --daten: AW.dat\n"
           "                        und verlauf.db wie bisher, die Sperrdatei bei telnet.ini)\n"
           "  --ohne-fenster        ohne Fenster und Anzeige (Dienst): Ausgabezeilen auf der\n"
           "                        Standardausgabe, Infozeile mit Datum und Zeit auf der\n"
           "                        Standardfehlerausgabe; Ende mit SIGTERM oder Strg+C\n"
           "  --timer-divisor N     Zeitgeber N-mal schneller (Tests, Diagnose)\n"
           "  --verlauf [--von ZEIT] [--bis ZEIT] [--art zvei|fms|pocsag|probe]\n"
           "            [--kennung MUSTER] [--suche TEXT] [--name TEXT] [--format text|csv|json]\n"
           "            [--max N] [--zentral]\n"
           "                        die Alarme aus verlauf.db (neben AW.dat) zeigen, älteste\n"
           "                        zuerst, und beenden; ZEIT: TT.MM.JJJJ [hh:mm[:ss]];\n"
           "                        --zentral: aus der zentralen Datenbank ([Verlauf]\n"
           "                        Datenbank in leitwerk.ini), mit der Station\n"
           "  --verlauf-import DATEI...\n"
           "                        Alarme aus alten AW.dat-Dateien in verlauf.db übernehmen\n"
           "\n"
           "Befehle an das laufende Programm (für den Ordner von --config):\n"
           "  --status              Version, Ordner, Verbindung und Infozeile zeigen\n"
           "  --quittieren ID|alle  einen offenen Alarm (Alarm-ID) oder alle quittieren\n"
           "  --probealarm          einen Probealarm auslösen\n"
           "                        Ende mit dem Code der Antwort (0: erledigt);\n"
           "                        4: kein Leitwerk läuft für den Ordner\n"
           "\n"
           "  -h, --help            diese Hilfe zeigen und beenden\n"
           "  -v, --version         die Version zeigen und beenden\n"
           "\n"
           "Ohne --config: telnet.ini neben dem Programm, wenn sie dort liegt oder der Ordner\n"
           "beschreibbar ist (AW.dat dann im Arbeitsordner); sonst telnet.ini im\n"
           "Konfigurationsordner und AW.dat im Datenordner des Benutzers.\n";
}

std::string versionText() {
    // Starting with a std::string makes + join texts; two plain literals cannot be added.
    return std::string("Leitwerk Telnet-Client ") + LW_VERSION;
}

}  // namespace lw
