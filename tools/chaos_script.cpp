/*
 * Turns the script text into a flat list of steps in one pass. A callback looks up each line's
 * word in the keyword table, converts the argument the way the table asks and links each repeat
 * with its end by index. The callback answers with an empty string for a good line and with a
 * reason for a bad one. The result holds either the steps or an error, not a part of the script.
 */
#include "chaos_script.h"

#include <utility>

#include "script_reader.h"
#include "sim_script.h"

namespace lw::chaos {

using sim::parseScriptNumber;
using sim::readScriptLines;
using sim::RepeatBlocks;
using sim::scriptError;
using sim::ScriptLine;

namespace {

// Decides which field of Step the parser fills: number for the two numeric kinds, bytes for Text,
// neither for None.
enum class Argument { None, Number, OptionalNumber, Text };

struct Keyword {
    std::string_view name;
    Op op;
    Argument argument;
};

// A new action needs its row here and its Op; the parser itself changes only if the action takes a
// new kind of argument or needs special handling.
constexpr Keyword kKeywords[] = {
    {"wait", Op::Wait, Argument::Number},
    {"wait-login", Op::WaitLogin, Argument::OptionalNumber},
    {"wait-accept", Op::WaitAccept, Argument::OptionalNumber},
    {"wait-session", Op::WaitSession, Argument::OptionalNumber},
    {"send", Op::Send, Argument::Text},
    {"raw", Op::Raw, Argument::Text},
    {"before-greeting", Op::BeforeGreeting, Argument::Text},
    {"close", Op::Close, Argument::None},
    {"reset", Op::Reset, Argument::None},
    {"refuse", Op::Refuse, Argument::None},
    {"blackhole", Op::Blackhole, Argument::None},
    {"listen", Op::Listen, Argument::None},
    {"mute", Op::Mute, Argument::None},
    {"unmute", Op::Unmute, Argument::None},
    {"answer-after", Op::AnswerAfter, Argument::Number},
    {"answer-delay", Op::AnswerDelay, Argument::Number},
    {"mark", Op::Mark, Argument::Text},
    {"time-limit", Op::TimeLimit, Argument::Number},
    {"checkpoint", Op::Checkpoint, Argument::None},
    {"repeat", Op::Repeat, Argument::Number},
    {"end", Op::End, Argument::None},
    {"exit", Op::Exit, Argument::None},
};

// The match is exact, including case. The pointer leads into the constant table and so stays
// valid.
const Keyword* findKeyword(std::string_view word) {
    for (const auto& k : kKeywords) {
        if (k.name == word) {
            return &k;
        }
    }
    return nullptr;
}

}  // namespace

ChaosScript parseChaosScript(std::string_view text) {
    ChaosScript script;
    RepeatBlocks repeats;
    std::string error = readScriptLines(text, [&](const ScriptLine& line) -> std::string {
        const std::string word(line.word);
        const Keyword* keyword = findKeyword(line.word);
        if (keyword == nullptr) {
            return "unknown action \"" + word + "\"";
        }
        Step step;
        step.op = keyword->op;
        step.line = line.number;
        switch (keyword->argument) {
            case Argument::None:
                if (!line.argument.empty()) {
                    return word + " takes no argument";
                }
                break;
            // "wait-login" alone leaves number unset, which differs from a given 0. With an
            // argument it goes through the same check as a required number.
            case Argument::OptionalNumber:
                if (line.argument.empty()) {
                    break;
                }
                [[fallthrough]];
            case Argument::Number:
                step.number = parseScriptNumber(line.argument);
                if (!step.number) {
                    return word + " needs a whole number";
                }
                break;
            case Argument::Text: {
                std::string reason;
                auto bytes = sim::decodeEscapes(line.payload, &reason);
                if (!bytes) {
                    return reason;
                }
                step.bytes = std::move(*bytes);
                // These two send whole lines, so the line end is added here: "send 210" becomes
                // five bytes. Raw and Mark keep exactly the decoded bytes. The server later cuts
                // two bytes off each BeforeGreeting line for its log and relies on this ending.
                if (step.op == Op::Send || step.op == Op::BeforeGreeting) {
                    step.bytes += "\r\n";
                }
                break;
            }
        }

        // The position this step will get once it is appended below. For wait, repeat, send, end
        // the repeat is 1 and the end 3, so the repeat's partner becomes 3 and the end's partner
        // 1.
        const std::size_t index = script.steps.size();
        if (step.op == Op::Repeat) {
            repeats.open(index);
        } else if (step.op == Op::End) {
            const auto repeat = repeats.close();
            if (!repeat) {
                return "end without repeat";
            }
            step.partner = *repeat;
            script.steps[*repeat].partner = index;
        }
        script.steps.push_back(std::move(step));
        return {};
    });
    // A missing end shows only after the last line. An error found earlier takes precedence, and
    // the message names the line of the open repeat.
    if (error.empty() && repeats.unclosed()) {
        error = scriptError(script.steps[*repeats.unclosed()].line, "repeat without end");
    }
    // The steps read before the error are discarded, so a caller that overlooks ok() has nothing
    // to play.
    if (!error.empty()) {
        script.steps.clear();
        script.error = std::move(error);
    }
    return script;
}

}  // namespace lw::chaos
