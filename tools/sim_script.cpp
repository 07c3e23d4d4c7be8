#include "sim_script.h"

#include <utility>

namespace lw::sim {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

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

std::string_view trimmedBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Nine digits at most: enough for eleven days of waiting or a billion repetitions, and
// never an overflow.
std::optional<std::uint64_t> parseCount(std::string_view s) {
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
                const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
                const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
                if (high < 0 || low < 0) {
                    if (error != nullptr) {
                        *error = "\\x needs two hexadecimal digits";
                    }
                    return std::nullopt;
                }
                out.push_back(static_cast<char>(high * 16 + low));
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
    std::vector<std::size_t> openRepeats;
    std::size_t lineNumber = 0;
    auto fail = [&](std::size_t line, const std::string& message) {
        script.actions.clear();
        script.error = "line " + std::to_string(line) + ": " + message;
        return script;
    };

    while (!text.empty()) {
        ++lineNumber;
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // a script saved with CR LF line ends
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
        // The text of send/raw/bytewise starts after exactly one separator and keeps every
        // blank after it: a POCSAG line without text ends in one.
        const std::string_view payload = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        const std::string_view argument = trimmedBlanks(payload);

        const Keyword* keyword = nullptr;
        for (const auto& k : kKeywords) {
            if (k.name == word) {
                keyword = &k;
            }
        }
        if (keyword == nullptr) {
            return fail(lineNumber, "unknown action \"" + std::string(word) + "\"");
        }

        ScriptAction action;
        action.kind = keyword->kind;
        action.line = lineNumber;
        switch (keyword->kind) {
            case ActionKind::Wait:
            case ActionKind::Repeat: {
                const auto n = parseCount(argument);
                if (!n) {
                    return fail(lineNumber, std::string(word) + " needs a whole number");
                }
                action.number = *n;
                break;
            }
            case ActionKind::Send:
            case ActionKind::Raw:
            case ActionKind::Bytewise: {
                std::string reason;
                auto bytes = decodeEscapes(payload, &reason);
                if (!bytes) {
                    return fail(lineNumber, reason);
                }
                action.bytes = std::move(*bytes);
                if (keyword->kind != ActionKind::Raw) {
                    action.bytes += "\r\n";
                }
                action.source = std::string(payload);
                break;
            }
            default:
                if (!argument.empty()) {
                    return fail(lineNumber, std::string(word) + " takes no argument");
                }
                break;
        }

        const std::size_t index = script.actions.size();
        if (action.kind == ActionKind::Repeat) {
            openRepeats.push_back(index);
        } else if (action.kind == ActionKind::End) {
            if (openRepeats.empty()) {
                return fail(lineNumber, "end without repeat");
            }
            action.partner = openRepeats.back();
            script.actions[openRepeats.back()].partner = index;
            openRepeats.pop_back();
        }
        script.actions.push_back(std::move(action));
    }
    if (!openRepeats.empty()) {
        return fail(script.actions[openRepeats.back()].line, "repeat without end");
    }
    return script;
}

}  // namespace lw::sim
