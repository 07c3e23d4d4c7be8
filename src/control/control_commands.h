#pragma once
// What the running program does for leitwerk --status, --quittieren and --probealarm. The
// engine implements it; the control server only carries requests and answers.
#include <functional>
#include <string>

namespace lw {

class ControlCommands {
  public:
    virtual ~ControlCommands() = default;
    // The answer: a code (see control_protocol.h, 0 done) and a UTF-8 text for the caller.
    // Call it once, on the event thread, now or later; a call after the caller has left or
    // after the server gave up waiting reaches nobody and is harmless.
    using Reply = std::function<void(int code, std::string textUtf8)>;

    virtual void status(Reply reply) = 0;
    // target: an alarm id or "alle"; who: the caller, e.g. "anna (Kommandozeile)".
    virtual void acknowledge(const std::string& target, const std::string& who, Reply reply) = 0;
    virtual void probe(const std::string& who, Reply reply) = 0;
};

}  // namespace lw
