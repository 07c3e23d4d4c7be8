#pragma once
// The command line: read before anything else starts, so that --help and --version work
// without a display and a wrong option ends the program before it touches any file.
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace lw {

// --status, --probealarm or --quittieren ID|alle: a request to the program running on the
// folder.
struct ControlCall {
    std::string option;  // "--status", "--probealarm", "--quittieren"
    std::string target;  // --quittieren: an alarm id or "alle"
};

struct CommandOptions {
    bool help = false;
    bool version = false;
    // Divides the intervals of the three timers (tests, diagnosis).
    int timerDivisor = 1;
    // The folder of telnet.ini and AW.dat, when given.
    std::optional<std::string> configDir;
    // --daten: the folder the program writes (AW.dat, verlauf.db, the lock), when given; so that
    // --config may name a folder it only reads.
    std::optional<std::string> dataDir;
    // --ohne-fenster: no window and no display; output lines on standard output, the info
    // line on standard error, as a service runs it.
    bool withoutWindow = false;
    // --verlauf or --verlauf-import and what follows it but --config and --daten: read or fill the
    // alarm history and end, without a window or a connection.
    std::vector<std::string> historyCommand;
    // Asks the running program and ends, without a window, the folder lock or any file.
    std::optional<ControlCall> controlCall;
};

// Reads the arguments after the program name. Fails with a German message for an unknown
// option or a bad value.
Result<CommandOptions> parseCommandOptions(const std::vector<std::string>& args);

// The short German usage printed by --help.
std::string usageText(const std::string& programName);
// "Leitwerk Telnet-Client <version>".
std::string versionText();

}  // namespace lw
