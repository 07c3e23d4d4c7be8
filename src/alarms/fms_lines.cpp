#include "alarms/fms_lines.h"

#include <algorithm>
#include <utility>

#include "alarms/hex_text.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kTextStart = 35;
constexpr std::size_t kPieceLength = 44;
constexpr int kMaxPieces = 20;
const std::string kIndent(5, ' ');

std::string tkiNumeral(std::string_view message) {
    const std::string_view tki = midView(message, 33, 1);
    // "1" shows as "III", not "II": users and the lines already in AW.dat know it that way.
    if (tki == "0") {
        return "  I";
    }
    if (tki == "1") {
        return "III";
    }
    if (tki == "2") {
        return " II";
    }
    if (tki == "3") {
        return " IV";
    }
    return std::string(tki);
}

void splitAtHashes(std::string_view text, std::vector<std::string>& lines) {
    for (;;) {
        const auto hash = text.find('#');
        if (hash == std::string_view::npos) {
            // The last piece keeps its blanks and its length.
            if (text.find_first_not_of(' ') != std::string_view::npos) {
                lines.push_back(kIndent);
                lines.back() += text;
            }
            return;
        }
        std::string_view piece = text.substr(0, hash);
        const auto first = piece.find_first_not_of(' ');
        if (first != std::string_view::npos) {
            piece = piece.substr(first, piece.find_last_not_of(' ') - first + 1);
            lines.push_back(kIndent);
            lines.back() += piece;
        }
        text.remove_prefix(hash + 1);
    }
}

void splitIntoPieces(std::string_view text, std::vector<std::string>& lines) {
    for (int i = 0; i < kMaxPieces && !text.empty(); ++i) {
        // A blank piece is still shown when text follows it.
        if (text.find_first_not_of(' ') != std::string_view::npos) {
            lines.push_back(kIndent);
            lines.back() += text.substr(0, kPieceLength);
        }
        text.remove_prefix(std::min(kPieceLength, text.size()));
    }
}

}  // namespace

std::string fmsText(std::string_view message) {
    message = withoutLineEnd(message);
    if (message.size() <= kTextStart) {
        return {};
    }
    std::string digits = trimBlanks(mid(message, kTextStart));
    // The text decodes to any byte: a CR LF in it would end the line in AW.dat and make the
    // rest of the text read as a line of its own. A control character counts as a blank.
    return blankControls(DecodeHexText(digits));
}

FmsLines fmsStatusLines(std::string_view message, std::string_view remoteControlId,
                        const Stamp& stamp) {
    // Decoding the line end would append a character of code 0 to the last text line, and a
    // short message would carry it into its fields.
    message = withoutLineEnd(message);

    FmsLines lines;
    std::string& st = lines.statusLine;
    st.reserve(64);
    st += "SK";
    st += static_cast<char>('0' + numericValueAt(message, 16));
    st += ": ";
    st += midView(message, 18, 1);
    st += ' ';
    st += midView(message, 19, 1);
    st += ' ';
    st += midView(message, 20, 2);
    st += ' ';
    st += midView(message, 22, 4);
    st += ' ';
    st += midView(message, 27, 1);
    st += ' ';
    st += midView(message, 31, 1) == "0" ? 'L' : 'F';
    st += ' ';
    st += tkiNumeral(message);
    st += "    ";
    st += stamp.date;
    st += " - ";
    st += stamp.time;
    st = blankControls(std::move(st));

    if (!remoteControlId.empty() && midView(message, 18, 8) == remoteControlId) {
        const std::string_view status = midView(message, 27, 1);
        if (status == "0") {
            lines.action = WindowAction::Minimize;
        } else if (status == "1") {
            lines.action = WindowAction::ShowNormal;
        }
    }

    if (message.size() <= kTextStart) {
        return lines;
    }
    const std::string text = fmsText(message);
    if (text.find('#') != std::string::npos) {
        splitAtHashes(text, lines.textLines);
    } else {
        splitIntoPieces(text, lines.textLines);
    }
    return lines;
}

}  // namespace lw
