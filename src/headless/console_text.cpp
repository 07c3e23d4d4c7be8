/*
 * Turns Windows-1252 text into UTF-8 lines; all three functions pass through appendUtf8, which
 * blanks control characters.
 */
#include "headless/console_text.h"

#include <QString>

#include "core/cp1252.h"

namespace lw {

namespace {

// Tested after the conversion to Unicode: byte 0x80, the euro sign, is U+20AC by then and stays. A
// tab stays too.
bool isControl(char16_t code) {
    return (code < 0x20 && code != u'\t') || (code >= 0x7F && code <= 0x9F);
}

void appendUtf8(std::string& out, std::string_view bytes) {
    QString text = fromCp1252(bytes);
    for (QChar& ch : text) {
        if (isControl(ch.unicode())) {
            ch = QLatin1Char(' ');
        }
    }
    out += text.toUtf8().toStdString();
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string consoleLines(std::string_view entry) {
    std::string out;
    for (;;) {
        // Split before appendUtf8 would blank the CR LF: "A\r\nB" gives "A\nB\n", and an empty
        // entry gives one empty line.
        const auto end = entry.find("\r\n");
        appendUtf8(out, entry.substr(0, end));
        out += '\n';
        if (end == std::string_view::npos) {
            return out;
        }
        entry.remove_prefix(end + 2);
    }
}

std::string statusLine(const Stamp& stamp, std::string_view info) {
    std::string out = stamp.date + " " + stamp.time + " ";
    appendUtf8(out, trimmed(info));
    out += '\n';
    return out;
}

std::string singleLine(std::string_view text) {
    std::string out;
    appendUtf8(out, trimmed(text));
    return out;
}

}  // namespace lw
