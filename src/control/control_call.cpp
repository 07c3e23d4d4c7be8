/*
 * Turns one command-line option into a request, asks the program running on the folder and maps
 * the outcome to text and an exit code. Failures put a message on err and return a fixed code; an
 * answer goes to out and supplies its own code.
 */
#include "control/control_call.h"

#include <algorithm>

#include "control/caller_name.h"
#include "control/control_client.h"
#include "control/control_endpoint.h"

namespace lw {

namespace {

// Any other option, such as --status, keeps the verb a new ControlRequest starts with.
ControlRequest requestFor(const ControlCall& call) {
    ControlRequest request;
    request.who = commandLineCaller();
    if (call.option == "--quittieren") {
        request.verb = ControlVerb::Acknowledge;
        request.target = call.target;
    } else if (call.option == "--probealarm") {
        request.verb = ControlVerb::Probe;
    }
    return request;
}

}  // namespace

int runControlCall(const ControlCall& call, const std::string& folder, int timerDivisor,
                   std::ostream& out, std::ostream& err) {
    const std::string notRunning =
        "leitwerk: Leitwerk läuft nicht für " + controlFolderText(folder);
    // An endpoint that cannot be determined counts as not running, with the reason added in
    // brackets.
    const Result<QString> endpoint = controlEndpoint(folder, EndpointUse::Connect);
    if (!endpoint) {
        err << notRunning << " (" << endpoint.error() << ")\n";
        return kControlNotRunning;
    }
    const ControlRequest request = requestFor(call);
    // A divisor of 0 or less would divide by zero or make the waits negative. A large one is
    // caught below: 8000 / 10000 gives 0, which is raised to 1 ms.
    const int divisor = std::max(1, timerDivisor);
    const std::chrono::milliseconds answerWait =
        request.verb == ControlVerb::Probe ? kCallProbeWait : kCallAnswerWait;
    const ControlOutcome outcome = askProgram(
        *endpoint, request, std::max(std::chrono::milliseconds(1), kCallConnectWait / divisor),
        std::max(std::chrono::milliseconds(1), answerWait / divisor));
    switch (outcome.kind) {
        case ControlOutcome::Kind::NotRunning:
            err << notRunning << "\n";
            return kControlNotRunning;
        case ControlOutcome::Kind::Failed:
            err << "leitwerk: keine Antwort von Leitwerk für " << controlFolderText(folder) << ": "
                << printableText(outcome.why) << "\n";
            return kControlNoAnswer;
        case ControlOutcome::Kind::Answered:
            break;
    }
    if (!outcome.answer.text.empty()) {
        out << printableText(outcome.answer.text) << "\n";
    }
    out.flush();
    return outcome.answer.code;
}

}  // namespace lw
