/*
 * Splits script text into action lines and hands each to a callback, which decides what the words
 * mean; the first complaint ends the reading and comes back with its line number. Callbacks can
 * use the strict number parser and the stack of open repeat blocks for their own checks. The
 * pieces of a line are views into the caller's text, so they must not outlive it.
 */
#include "script_reader.h"

namespace lw::sim {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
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

}  // namespace

std::string scriptError(std::size_t line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

std::string readScriptLines(std::string_view text,
                            const std::function<std::string(const ScriptLine&)>& take) {
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Without a line feed, substr(0, npos) has taken the whole rest, and the empty view ends
        // the loop. Blank and comment lines still count in lineNumber, so faults name the line an
        // editor shows.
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
        ScriptLine action;
        action.number = lineNumber;
        action.word = line.substr(start, wordEnd - start);
        // Skips one separator only: "say  hi " gives the word "say", the payload " hi " and the
        // argument "hi".
        action.payload = wordEnd < line.size() ? line.substr(wordEnd + 1) : "";
        action.argument = trimmedBlanks(action.payload);
        const std::string fault = take(action);
        if (!fault.empty()) {
            return scriptError(lineNumber, fault);
        }
    }
    return {};
}

std::optional<std::uint64_t> parseScriptNumber(std::string_view s) {
    // The limit keeps the value at 999999999 or less. Leading zeros count as digits, and signs or
    // blanks are rejected below.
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

// Blocks nest, so an end belongs to the repeat opened last.
std::optional<std::size_t> RepeatBlocks::close() {
    if (m_open.empty()) {
        return std::nullopt;
    }
    const std::size_t repeat = m_open.back();
    m_open.pop_back();
    return repeat;
}

std::optional<std::size_t> RepeatBlocks::unclosed() const {
    if (m_open.empty()) {
        return std::nullopt;
    }
    return m_open.back();
}

}  // namespace lw::sim
