#include "alarms/information_lines.h"

#include "alarms/hex_text.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr int kMaxEntries = 10;
constexpr std::size_t kMessageLineFrom = 7;
constexpr std::size_t kMessageLineLength = 4;

bool isInformationLine(std::string_view content) {
    return startsWith(content, "111:") || trimBlanks(content).empty();
}

}  // namespace

InformationBlock takeInformationLines(LineFramer& framer) {
    InformationBlock block;
    int passes = 0;
    // The message line is read from the received text, not from the line alone: a short
    // "111:4:" line lends its CR LF and the start of the lines behind it. The login sends it
    // back to the server, so it stays as the server has always received it.
    std::string messageSource;
    bool messageSourceOpen = false;

    while (framer.hasLine() && isInformationLine(withoutLineEnd(framer.frontLine()))) {
        const std::string line = framer.takeLine();
        block.ran = true;
        if (messageSourceOpen) {
            messageSource += line;
            messageSourceOpen = messageSource.size() < kMessageLineFrom + kMessageLineLength - 1;
        }
        if (++passes > kMaxEntries) {
            continue;
        }
        const std::string_view content = withoutLineEnd(line);
        if (trimBlanks(content).empty()) {
            continue;
        }
        // Entries go straight into the list: a decoded CR LF or a stray control character
        // must not break one entry into what reads as two.
        if (startsWith(content, "111:1:") || startsWith(content, "111:2:")) {
            std::string digits = mid(content, 7);
            block.entries.push_back(
                blankControls(std::string(content.substr(0, 6)) + DecodeHexText(digits)));
        } else {
            block.entries.push_back(blankControls(std::string(content)));
        }
        if (startsWith(content, "111:4:")) {
            messageSource = line;
            messageSourceOpen = messageSource.size() < kMessageLineFrom + kMessageLineLength - 1;
        }
    }
    if (!messageSource.empty()) {
        block.messageLine = mid(messageSource, kMessageLineFrom, kMessageLineLength);
    }
    return block;
}

}  // namespace lw
