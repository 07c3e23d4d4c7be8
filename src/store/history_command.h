#pragma once
// leitwerk --verlauf and --verlauf-import: reading the history on the command line, without a
// window or a connection, and bringing old AW.dat files into it.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/central_database.h"

namespace lw {

// The central history as leitwerk.ini names it, with its password; a German message when it
// names none. Asked only for --verlauf --zentral.
using CentralSource = std::function<Result<CentralServer>()>;

// `args`: "--verlauf" or "--verlauf-import" and what followed it (without --config), `folder`:
// the folder of AW.dat. Prints to `out`, German messages to `err`. Returns the exit code: 0,
// also without matches; 2 for a bad option or value; 1 when the store cannot be read.
// --zentral searches the central history of `central` instead, each alarm with its station.
// `centralConfigured`: leitwerk.ini names a central history, which then also gets the alarms
// --verlauf-import adds.
int runHistoryCommand(const std::vector<std::string>& args, const std::string& folder,
                      std::ostream& out, std::ostream& err, const CentralSource& central = {},
                      bool centralConfigured = false);

// True when `arg` starts such a command.
bool isHistoryCommand(const std::string& arg);

}  // namespace lw
