#include "alarms/pocsag_text.h"

#include <array>
#include <cstddef>

#include "alarms/hex_text.h"
#include "core/text.h"

namespace lw {

namespace {

constexpr std::size_t kPieceLength = 44;
constexpr unsigned kDelete = 127;

std::string cutAtEndTag(std::string text) {
    // Priority, not position: "<EM>" wins even where "<EOT>" stands earlier.
    static constexpr std::array<std::string_view, 3> kTags = {"<EM>", "<EOT>", "<FF>"};
    for (const std::string_view tag : kTags) {
        const auto at = text.find(tag);
        if (at != std::string::npos) {
            text.resize(at);
            break;
        }
    }
    return text;
}

// The decoded text before cutting; `deletes` counts the characters of code 127 left out.
std::string decodePocsag(std::string_view text, std::size_t& deletes) {
    std::string decoded;
    decoded.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        // Pager texts come in capitals only: unlike DecodeHexText no case folding here.
        const unsigned value = hexPairValue(text, i);
        if (value == kDelete) {
            ++deletes;
        } else if (value > 31) {
            decoded.push_back(static_cast<char>(static_cast<unsigned char>(value)));
        }
    }
    return decoded;
}

}  // namespace

std::string pocsagMessageText(std::string_view text) {
    std::size_t deletes = 0;
    // Without its line end an odd-length text keeps its last digit from pairing with the CR
    // into a printable character that was never sent.
    return cutAtEndTag(decodePocsag(withoutLineEnd(text), deletes));
}

std::vector<std::string> pocsagTextLines(std::string_view text, const Stamp& stamp) {
    std::vector<std::string> lines;
    text = withoutLineEnd(text);
    if (text.empty()) {
        return lines;
    }
    std::size_t deletes = 0;
    const std::string cut = cutAtEndTag(decodePocsag(text, deletes));
    // Each character of code 127 is reported before the text.
    lines.assign(deletes, stamp.date + " " + stamp.time + " -  127 ist aufgetreten");
    for (std::size_t p = 0; p < cut.size(); p += kPieceLength) {
        lines.push_back(std::string(5, ' ') + cut.substr(p, kPieceLength));
    }
    return lines;
}

}  // namespace lw
