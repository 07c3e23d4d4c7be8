#pragma once
// The command line's side of the command socket: one request, one answer, bounded waits.
#include <QString>
#include <chrono>
#include <string>

#include "control/control_protocol.h"

namespace lw {

struct ControlOutcome {
    enum class Kind {
        Answered,    // answer holds what the program said
        NotRunning,  // nobody listens on the socket
        Failed,      // connected, but no usable answer: see why
    };
    Kind kind = Kind::Failed;
    ControlAnswer answer;
    std::string why;  // German
};

// Sends the request to the program listening on endpoint and waits for its answer in a local
// event loop (a program in this thread goes on being served meanwhile).
ControlOutcome askProgram(const QString& endpoint, const ControlRequest& request,
                          std::chrono::milliseconds connectWait,
                          std::chrono::milliseconds answerWait);

}  // namespace lw
