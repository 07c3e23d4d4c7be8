#pragma once
// leitwerk --verlauf and --verlauf-import: reading the history on the command line, without a
// window or a connection, and bringing old AW.dat files into it.
#include <ostream>
#include <string>
#include <vector>

namespace lw {

// `args`: "--verlauf" or "--verlauf-import" and what followed it (without --config), `folder`:
// the folder of AW.dat. Prints to `out`, German messages to `err`. Returns the exit code: 0,
// also without matches; 2 for a bad option or value; 1 when the store cannot be read.
int runHistoryCommand(const std::vector<std::string>& args, const std::string& folder,
                      std::ostream& out, std::ostream& err);

// True when `arg` starts such a command.
bool isHistoryCommand(const std::string& arg);

}  // namespace lw
