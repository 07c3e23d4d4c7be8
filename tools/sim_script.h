#pragma once
// The simulator's script: timed actions that play the server's side of an alarm stream.
// The format is described in tools/README.md.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::sim {

enum class ActionKind {
    Wait,
    Send,
    Raw,
    Bytewise,
    Close,
    WaitLogin,
    Mute,
    Unmute,
    Repeat,
    End,
    Exit
};

struct ScriptAction {
    ActionKind kind = ActionKind::Exit;
    std::string bytes;         // Send/Raw/Bytewise: what goes on the wire, CR LF included
    std::string source;        // Send/Raw/Bytewise: the text as written, escapes undecoded
    std::uint64_t number = 0;  // Wait: milliseconds; Repeat: count
    std::size_t partner = 0;   // Repeat: index of its End; End: index of its Repeat
    std::size_t line = 0;      // 1-based line in the script file
};

struct SimScript {
    std::vector<ScriptAction> actions;
    std::string error;  // "line N: ..." when the script cannot be played
    bool ok() const { return error.empty(); }
};

SimScript parseSimScript(std::string_view text);

// Decodes \r \n \t \\ and \xHH; nullopt (and a reason in *error) for anything else after a
// backslash.
std::optional<std::string> decodeEscapes(std::string_view text, std::string* error = nullptr);

}  // namespace lw::sim
