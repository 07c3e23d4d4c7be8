#pragma once
// leitwerk --status, --quittieren ID|alle and --probealarm: the request sent to the program
// running on the folder, its answer on standard output and its code as the exit code.
#include <chrono>
#include <ostream>
#include <string>

#include "core/command_options.h"

namespace lw {

// How long the command line waits. Beyond the program's own waits (ControlServer), so that
// a program that gives no answer in time says so itself.
inline constexpr std::chrono::milliseconds kCallConnectWait{2000};
inline constexpr std::chrono::milliseconds kCallAnswerWait{8000};
inline constexpr std::chrono::milliseconds kCallProbeWait{25000};

// The exit code: the answer's code; kControlNotRunning with "Leitwerk läuft nicht für
// <Ordner>" on err when no program runs for folder; kControlNoAnswer when one runs but gives
// no usable answer. The waits are divided by timerDivisor.
int runControlCall(const ControlCall& call, const std::string& folder, int timerDivisor,
                   std::ostream& out, std::ostream& err);

}  // namespace lw
