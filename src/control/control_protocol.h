#pragma once
// The requests and answers on the command socket: one JSON object per line, UTF-8, LF ended.
//   {"version":1,"befehl":"quittieren","ziel":"alle","wer":"anna (Kommandozeile)"}
//   {"version":1,"code":0,"text":"..."}
// Everything read from the socket is checked here; a line that fails gets its German reason.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lw {

inline constexpr int kControlProtocolVersion = 1;
// The longest request line, its LF included; longer ones are refused unread.
inline constexpr std::size_t kControlRequestLimit = 4096;
// The longest answer line a caller reads.
inline constexpr std::size_t kControlAnswerLimit = 64 * 1024;

// The codes of an answer, which are also the exit codes of the command line.
inline constexpr int kControlDone = 0;
inline constexpr int kControlRefused = 1;      // e.g. "unbekannte Alarm-ID"
inline constexpr int kControlBadRequest = 2;   // the request cannot be read or is unknown
inline constexpr int kControlUnavailable = 3;  // the program cannot do this
inline constexpr int kControlNotRunning = 4;   // no program runs for the folder (caller only)
inline constexpr int kControlNoAnswer = 5;     // no answer in time, or the connection broke

enum class ControlVerb { Status, Acknowledge, Probe };

struct ControlRequest {
    ControlVerb verb = ControlVerb::Status;
    std::string target;  // Acknowledge: an alarm id or "alle"
    std::string who;     // the caller
};

struct ControlAnswer {
    int code = kControlDone;
    std::string text;  // UTF-8
};

// "status", "quittieren", "probealarm".
const char* verbName(ControlVerb verb);

// The request as its line, LF included.
std::string requestLine(const ControlRequest& request);
// A request line without its LF. Fails with the reason the caller is answered with.
Result<ControlRequest> parseRequest(std::string_view line);

// The answer as its line, LF included; a text that is no valid UTF-8 has its bad bytes
// replaced.
std::string answerLine(const ControlAnswer& answer);
// An answer line without its LF.
Result<ControlAnswer> parseAnswer(std::string_view line);

// The text fit for a terminal: control characters but line feed and tab become '?', so that
// an answer cannot move the cursor or change the terminal's state.
std::string printableText(std::string_view utf8);

}  // namespace lw
