#include "alarms/fms_lines.h"

#include <algorithm>

#include "alarms/hex_text.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kTextStart = 35;
constexpr std::size_t kPieceLength = 44;
constexpr int kMaxPieces = 20;
const std::string kIndent(5, ' ');

std::string directionLetter(std::string_view message) {
    return charAt(message, 31) == "0" ? "L" : "F";
}

std::string tkiNumeral(std::string_view message) {
    const std::string tki = charAt(message, 33);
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
    return tki;
}

void splitAtHashes(std::string_view text, std::vector<std::string>& lines) {
    for (;;) {
        const auto hash = text.find('#');
        if (hash == std::string_view::npos) {
            // The last piece keeps its blanks and its length.
            if (!trimBlanks(text).empty()) {
                lines.push_back(kIndent + std::string(text));
            }
            return;
        }
        const std::string piece = trimBlanks(text.substr(0, hash));
        if (!piece.empty()) {
            lines.push_back(kIndent + piece);
        }
        text.remove_prefix(hash + 1);
    }
}

void splitIntoPieces(std::string_view text, std::vector<std::string>& lines) {
    for (int i = 0; i < kMaxPieces && !text.empty(); ++i) {
        // A blank piece is still shown when text follows it.
        if (!trimBlanks(text).empty()) {
            lines.push_back(kIndent + std::string(text.substr(0, kPieceLength)));
        }
        text.remove_prefix(std::min(kPieceLength, text.size()));
    }
}

}  // namespace

FmsLines fmsStatusLines(std::string_view message, std::string_view remoteControlId,
                        const Stamp& stamp) {
    // Decoding the line end would append a character of code 0 to the last text line.
    if (message.ends_with(kCrLf)) {
        message.remove_suffix(kCrLf.size());
    }

    FmsLines lines;
    lines.statusLine = "SK" + std::to_string(numericValueAt(message, 16)) + ": " +
                       charAt(message, 18) + " " + charAt(message, 19) + " " + mid(message, 20, 2) +
                       " " + mid(message, 22, 4) + " " + charAt(message, 27) + " " +
                       directionLetter(message) + " " + tkiNumeral(message) + "    " + stamp.date +
                       " - " + stamp.time;

    if (!remoteControlId.empty() && mid(message, 18, 8) == remoteControlId) {
        const std::string status = charAt(message, 27);
        if (status == "0") {
            lines.action = WindowAction::Minimize;
        } else if (status == "1") {
            lines.action = WindowAction::ShowNormal;
        }
    }

    if (message.size() <= kTextStart) {
        return lines;
    }
    std::string digits = trimBlanks(mid(message, kTextStart));
    const std::string text = DecodeHexText(digits);
    if (text.find('#') != std::string::npos) {
        splitAtHashes(text, lines.textLines);
    } else {
        splitIntoPieces(text, lines.textLines);
    }
    return lines;
}

}  // namespace lw
