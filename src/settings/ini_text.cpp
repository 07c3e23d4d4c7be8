#include "settings/ini_text.h"

#include <algorithm>
#include <optional>

namespace lw {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// One line of the text: where it starts, its content without the line end, and its end with
// the line end.
struct Line {
    std::size_t start;
    std::string_view content;
    std::size_t end;
};

std::vector<Line> linesOf(std::string_view text) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::size_t contentEnd = lf == std::string_view::npos ? text.size() : lf;
        if (contentEnd > at && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        lines.push_back({at, text.substr(at, contentEnd - at), end});
        at = end;
    }
    return lines;
}

// "[Name]" gives Name; a byte order mark before the first one is not part of it.
std::optional<std::string_view> sectionOf(std::string_view content) {
    if (content.starts_with("\xEF\xBB\xBF")) {
        content.remove_prefix(3);
    }
    const std::string_view line = trimmed(content);
    if (!line.starts_with('[')) {
        return std::nullopt;
    }
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trimmed(line.substr(1, close - 1));
}

bool isComment(std::string_view content) {
    const std::string_view line = trimmed(content);
    return line.starts_with(';') || line.starts_with('#');
}

// The key a "key=value" line sets; nullopt for comments, blanks and anything else.
std::optional<std::string_view> keyOf(std::string_view content) {
    const std::string_view line = trimmed(content);
    if (line.empty() || isComment(line)) {
        return std::nullopt;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return trimmed(line.substr(0, equals));
}

bool isBlank(std::string_view content) {
    return trimmed(content).empty();
}

// The lines of the text and the section each belongs to.
struct Layout {
    std::vector<Line> lines;
    // Per line, the section it belongs to ("" before the first).
    std::vector<std::string> sectionAt;
};

Layout layoutOf(std::string_view text) {
    Layout layout{linesOf(text), {}};
    std::string current;
    for (const Line& line : layout.lines) {
        if (const std::optional<std::string_view> section = sectionOf(line.content)) {
            current = std::string(*section);
        }
        layout.sectionAt.push_back(current);
    }
    return layout;
}

// The last line that sets key in section; nullopt when none does.
std::optional<std::size_t> keyLine(const Layout& layout, const std::string& section,
                                   const std::string& key) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.sectionAt[i] != section || sectionOf(layout.lines[i].content)) {
            continue;
        }
        if (const std::optional<std::string_view> k = keyOf(layout.lines[i].content);
            k && *k == key) {
            found = i;
        }
    }
    return found;
}

// The line after which keys of section go: its header or last line with content in its last
// occurrence. Comments after that belong to what follows (the next section's heading); nullopt
// when the text has no such section.
std::optional<std::size_t> sectionEnd(const Layout& layout, const std::string& section) {
    std::optional<std::size_t> end;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.sectionAt[i] != section) {
            continue;
        }
        const std::string_view content = layout.lines[i].content;
        if (sectionOf(content) || (!isBlank(content) && !isComment(content))) {
            end = i;
        }
    }
    return end;
}

std::string keyLines(const IniLineChange& change, std::string_view eol) {
    std::string lines;
    if (!change.comment.empty()) {
        lines += "; " + change.comment + std::string(eol);
    }
    lines += change.key + "=" + iniValueText(change.value) + std::string(eol);
    return lines;
}

}  // namespace

std::string iniValueText(std::string_view value) {
    // A list of words stays as the user would write it: QSettings reads it as a list, which
    // IniReader joins again.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("._:/@,+-").find(c) != std::string_view::npos;
    });
    if (plain) {
        return std::string(value);
    }
    // Quoted, the way QSettings reads a string back whole: blanks at the ends stay, a
    // semicolon no longer starts a comment.
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string changedIniText(std::string_view text, const std::vector<IniLineChange>& added,
                           const std::vector<IniLineChange>& replaced) {
    // The file's own line end; LF for a new file and one that uses no CR LF.
    const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    const Layout layout = layoutOf(text);
    // Per line, what goes in its place (replaced) and what after it (added).
    std::vector<std::optional<std::string>> instead(layout.lines.size());
    std::vector<std::string> after(layout.lines.size());
    std::vector<std::string> newSections;
    std::vector<std::string> newSectionText;
    const auto add = [&](const IniLineChange& change) {
        if (const std::optional<std::size_t> end = sectionEnd(layout, change.section)) {
            after[*end] += keyLines(change, eol);
            return;
        }
        const auto known = std::find(newSections.begin(), newSections.end(), change.section);
        if (known == newSections.end()) {
            newSections.push_back(change.section);
            newSectionText.push_back("[" + change.section + "]" + std::string(eol));
            newSectionText.back() += keyLines(change, eol);
        } else {
            newSectionText[static_cast<std::size_t>(known - newSections.begin())] +=
                keyLines(change, eol);
        }
    };
    for (const IniLineChange& change : replaced) {
        const std::optional<std::size_t> at = keyLine(layout, change.section, change.key);
        if (!at) {
            add(change);
            continue;
        }
        const std::string_view content = layout.lines[*at].content;
        // The key as the user wrote it, with its blanks; only the value changes.
        const std::size_t equals = content.find('=');
        instead[*at] = std::string(content.substr(0, equals + 1)) + iniValueText(change.value);
    }
    for (const IniLineChange& change : added) {
        add(change);
    }
    std::string out;
    out.reserve(text.size() + 1024);
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        const Line& line = layout.lines[i];
        if (instead[i]) {
            out += *instead[i];
            out += text.substr(line.start + line.content.size(),
                               line.end - line.start - line.content.size());
        } else {
            out += text.substr(line.start, line.end - line.start);
        }
        if (!after[i].empty()) {
            // A last line without its line end gets one before anything follows it.
            if (line.end == line.start + line.content.size()) {
                out += eol;
            }
            out += after[i];
        }
    }
    if (!newSectionText.empty()) {
        if (!out.empty() && !out.ends_with('\n')) {
            out += eol;
        }
        for (const std::string& section : newSectionText) {
            // A blank line between sections, as the file has them, unless one is there.
            const bool blankBefore =
                out.empty() || out == eol || out.ends_with(std::string(eol) + std::string(eol));
            if (!blankBefore) {
                out += eol;
            }
            out += section;
        }
    }
    return out;
}

}  // namespace lw
