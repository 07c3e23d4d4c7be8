#pragma once
// The misbehaving server's script: what leitwerk-chaos does, and when. The format is
// described in tools/README.md.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::chaos {

enum class Op {
    Wait,
    WaitLogin,
    WaitAccept,
    WaitSession,
    Send,
    Raw,
    BeforeGreeting,
    Close,
    Reset,
    Refuse,
    Blackhole,
    Listen,
    Mute,
    Unmute,
    AnswerAfter,
    AnswerDelay,
    Mark,
    TimeLimit,
    Checkpoint,
    Repeat,
    End,
    Exit
};

struct Step {
    Op op = Op::Exit;
    std::string bytes;                    // Send/Raw/BeforeGreeting: the bytes; Mark: the text
    std::optional<std::uint64_t> number;  // milliseconds or count; WaitLogin/WaitAccept: timeout
    std::size_t partner = 0;              // Repeat: index of its End; End: of its Repeat
    std::size_t line = 0;                 // 1-based line in the script file
};

struct ChaosScript {
    std::vector<Step> steps;
    std::string error;  // "line N: ..." when the script cannot be played
    bool ok() const { return error.empty(); }
};

ChaosScript parseChaosScript(std::string_view text);

}  // namespace lw::chaos
