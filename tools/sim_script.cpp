/*
 * Compiles the script text into a flat list of actions that can be played by index. Each line is
 * matched to a keyword, its argument checked and its payload decoded; repeat and end are then
 * linked to each other by their positions in the list. The first error stops the work and leaves a
 * script with a message and no actions.
 */
#include "sim_script.h"

#include <utility>

#include "script_reader.h"

namespace lw::sim {

namespace {

// The digit's value from 0 to 15, or -1 for any other character.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

struct Keyword {
    std::string_view name;
    ActionKind kind;
};

constexpr Keyword kKeywords[] = {
    {"wait", ActionKind::Wait},     {"send", ActionKind::Send},
    {"raw", ActionKind::Raw},       {"bytewise", ActionKind::Bytewise},
    {"close", ActionKind::Close},   {"wait-login", ActionKind::WaitLogin},
    {"mute", ActionKind::Mute},     {"unmute", ActionKind::Unmute},
    {"repeat", ActionKind::Repeat}, {"end", ActionKind::End},
    {"exit", ActionKind::Exit},
};

}  // namespace

// Copies text and replaces the escapes on the way; error may be null when the caller does not want
// the reason. In "\x41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
std::optional<std::string> decodeEscapes(std::string_view text, std::string* error) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (i + 1 >= text.size()) {
            if (error != nullptr) {
                *error = "backslash at the end of the text";
            }
            return std::nullopt;
        }
        const char e = text[++i];
        switch (e) {
            case 'r':
                out.push_back('\r');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 't':
                out.push_back('\t');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case 'x': {
                // i stands on the x here. A digit beyond the end counts as -1, so a cut-off "\x4"
                // fails just like a wrong digit.
                const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    if (error != nullptr) {
                        *error = "\\x needs two hexadecimal digits";
                    }
                    return std::nullopt;
                }
                out.push_back(static_cast<char>(high * 16 + low));
                // Moves to the second digit; the loop's own step then goes past it.
                i += 2;
                break;
            }
            default:
                if (error != nullptr) {
                    *error = std::string("unknown escape \\") + e;
                }
                return std::nullopt;
        }
    }
    return out;
}

SimScript parseSimScript(std::string_view text) {
    SimScript script;
    RepeatBlocks repeats;
    // The callback returns an empty string to accept a line, else the reason it is wrong.
    std::string error = readScriptLines(text, [&](const ScriptLine& line) -> std::string {
        const std::string word(line.word);
        const Keyword* keyword = nullptr;
        for (const auto& k : kKeywords) {
            if (k.name == line.word) {
                keyword = &k;
            }
        }
        if (keyword == nullptr) {
            return "unknown action \"" + word + "\"";
        }

        ScriptAction action;
        action.kind = keyword->kind;
        action.line = line.number;
        switch (keyword->kind) {
            case ActionKind::Wait:
            case ActionKind::Repeat: {
                const auto n = parseScriptNumber(line.argument);
                if (!n) {
                    return word + " needs a whole number";
                }
                action.number = *n;
                break;
            }
            case ActionKind::Send:
            case ActionKind::Raw:
            case ActionKind::Bytewise: {
                std::string reason;
                auto bytes = decodeEscapes(line.payload, &reason);
                if (!bytes) {
                    return reason;
                }
                action.bytes = std::move(*bytes);
                // Raw is for bytes exactly as written, such as part of a line; Send and Bytewise
                // stand for a whole line and get its end here.
                if (keyword->kind != ActionKind::Raw) {
                    action.bytes += "\r\n";
                }
                action.source = std::string(line.payload);
                break;
            }
            default:
                if (!line.argument.empty()) {
                    return word + " takes no argument";
                }
                break;
        }

        // The place this action will have after the push_back below. In repeat, send, end at
        // indexes 0, 1 and 2, the repeat gets partner 2 and the end partner 0.
        const std::size_t index = script.actions.size();
        if (action.kind == ActionKind::Repeat) {
            repeats.open(index);
        } else if (action.kind == ActionKind::End) {
            const auto repeat = repeats.close();
            if (!repeat) {
                return "end without repeat";
            }
            action.partner = *repeat;
            script.actions[*repeat].partner = index;
        }
        script.actions.push_back(std::move(action));
        return {};
    });
    // Only after the last line is it known that an end is missing; the message names the line of
    // the open repeat, not the end of the file.
    if (error.empty() && repeats.unclosed()) {
        error = scriptError(script.actions[*repeats.unclosed()].line, "repeat without end");
    }
    // Clearing the actions keeps a caller from playing the part before the error.
    if (!error.empty()) {
        script.actions.clear();
        script.error = std::move(error);
    }
    return script;
}

}  // namespace lw::sim
