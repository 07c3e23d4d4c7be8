#pragma once
// leitwerk --ohne-fenster: the whole client without a window or a display, as a service runs
// it on a machine without a desktop.
#include "core/command_options.h"

namespace lw {

// Runs until SIGTERM or SIGINT; the process's exit code. 2 when telnet.ini is missing (there
// is nobody to set it up), 3 when another program runs on the folder, 1 when the start fails.
int runWithoutWindow(int& argc, char** argv, const CommandOptions& options);

}  // namespace lw
