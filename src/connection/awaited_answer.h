#pragma once
// An answer the connect sequence or the supervision waits for may stand behind alarms and
// keep-alives that came first: those are dispatched as always, the answer is taken, and what
// follows it stays for the receive loop.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "alarms/message_dispatcher.h"
#include "core/held_failure.h"
#include "core/text.h"

namespace lw {

using AnswerTest = std::function<bool(std::string_view)>;

inline bool isPositiveAnswer(std::string_view line) {
    return startsWith(line, "100");
}

inline bool isPositiveOrRefusal(std::string_view line) {
    return startsWith(line, "100") || startsWith(line, "101");
}

// A failure to log one of the dispatched lines is held: the caller's path must go on.
inline std::optional<std::string> takeAwaitedAnswer(LineFramer& input,
                                                    MessageDispatcher& dispatcher,
                                                    HeldFailure& held, const AnswerTest& test) {
    held.run([&] { dispatcher.dispatchUntil(input, test); });
    if (input.hasLine() && test(input.frontLine())) {
        return input.takeLine();
    }
    return std::nullopt;
}

}  // namespace lw
