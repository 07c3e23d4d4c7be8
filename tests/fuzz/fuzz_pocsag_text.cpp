// The text lines of a POCSAG message from any text part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/pocsag_text.h"
#include "core/clock.h"
#include "fuzz_check.h"

namespace {

// Feeds arbitrary bytes as the text part of a message to pocsagTextLines, with a fixed stamp, and
// checks the shape of what comes back. Report lines may stand only at the front; behind them come
// indented pieces, so 100 characters must arrive as lines of 49, 49 and 17 bytes.
constexpr std::size_t kIndent = 5;
constexpr std::size_t kPieceLength = 44;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const lw::Stamp stamp{"12.03.2011", "18:05:12"};
    const std::string report = stamp.date + " " + stamp.time + " -  127 ist aufgetreten";

    const std::vector<std::string> lines = lw::pocsagTextLines(text, stamp);

    std::size_t i = 0;
    // A report after the first text line is not skipped here and fails the indent check below,
    // since it begins with the date.
    while (i < lines.size() && lines[i] == report) {
        ++i;
    }
    // Each pair gives at most one report or one character.
    std::size_t characters = 0;
    for (std::size_t k = i; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        LW_FUZZ_CHECK(line.size() > kIndent, "empty text line");
        LW_FUZZ_CHECK(line.size() <= kIndent + kPieceLength, "text line longer than 44 characters");
        LW_FUZZ_CHECK(line.compare(0, kIndent, "     ") == 0, "text line without its indent");
        // Only the last piece may be short.
        LW_FUZZ_CHECK(k + 1 == lines.size() || line.size() == kIndent + kPieceLength,
                      "short text line before the last");
        for (const char c : std::string_view(line).substr(kIndent)) {
            // Where char is signed, a byte such as 0xFC would be negative and fail the test
            // against 32.
            const auto u = static_cast<unsigned char>(c);
            LW_FUZZ_CHECK(u >= 32, "control character in a text line");
            LW_FUZZ_CHECK(u != 127, "character 127 in a text line");
        }
        characters += line.size() - kIndent;
    }
    // An odd last byte counts as a pair of its own: 5 bytes allow 3.
    LW_FUZZ_CHECK(i + characters <= (size + 1) / 2, "more output than digit pairs");
    return 0;
}
