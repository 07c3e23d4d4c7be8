#include "chaos_script.h"

#include <utility>

#include "sim_script.h"

namespace lw::chaos {

namespace {

enum class Argument { None, Number, OptionalNumber, Text };

struct Keyword {
    std::string_view name;
    Op op;
    Argument argument;
};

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

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Nine digits at most: eleven days of milliseconds, and never an overflow.
std::optional<std::uint64_t> parseNumber(std::string_view s) {
    if (s.empty() || s.size() > 9) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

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
    std::vector<std::size_t> openRepeats;
    std::size_t lineNumber = 0;
    auto fail = [&](std::size_t line, const std::string& message) {
        script.steps.clear();
        script.error = "line " + std::to_string(line) + ": " + message;
        return script;
    };

    while (!text.empty()) {
        ++lineNumber;
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::size_t start = 0;
        while (start < line.size() && isBlank(line[start])) {
            ++start;
        }
        if (start == line.size() || line[start] == '#') {
            continue;
        }
        std::size_t wordEnd = start;
        while (wordEnd < line.size() && !isBlank(line[wordEnd])) {
            ++wordEnd;
        }
        const std::string_view word = line.substr(start, wordEnd - start);
        // A text starts after exactly one blank and keeps every blank after it: a POCSAG
        // line without text ends in one.
        const std::string_view payload = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        const std::string_view argument = trimmed(payload);

        const Keyword* keyword = findKeyword(word);
        if (keyword == nullptr) {
            return fail(lineNumber, "unknown action \"" + std::string(word) + "\"");
        }
        Step step;
        step.op = keyword->op;
        step.line = lineNumber;
        switch (keyword->argument) {
            case Argument::None:
                if (!argument.empty()) {
                    return fail(lineNumber, std::string(word) + " takes no argument");
                }
                break;
            case Argument::OptionalNumber:
                if (argument.empty()) {
                    break;
                }
                [[fallthrough]];
            case Argument::Number:
                step.number = parseNumber(argument);
                if (!step.number) {
                    return fail(lineNumber, std::string(word) + " needs a whole number");
                }
                break;
            case Argument::Text: {
                std::string reason;
                auto bytes = sim::decodeEscapes(payload, &reason);
                if (!bytes) {
                    return fail(lineNumber, reason);
                }
                step.bytes = std::move(*bytes);
                if (step.op == Op::Send || step.op == Op::BeforeGreeting) {
                    step.bytes += "\r\n";
                }
                break;
            }
        }

        const std::size_t index = script.steps.size();
        if (step.op == Op::Repeat) {
            openRepeats.push_back(index);
        } else if (step.op == Op::End) {
            if (openRepeats.empty()) {
                return fail(lineNumber, "end without repeat");
            }
            step.partner = openRepeats.back();
            script.steps[openRepeats.back()].partner = index;
            openRepeats.pop_back();
        }
        script.steps.push_back(std::move(step));
    }
    if (!openRepeats.empty()) {
        return fail(script.steps[openRepeats.back()].line, "repeat without end");
    }
    return script;
}

}  // namespace lw::chaos
