// Decoding of hexadecimal texts: any bytes, of any length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../alarms/message_text.h"
#include "alarms/hex_text.h"
#include "fuzz_check.h"

namespace {

bool isCapitalHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

std::string capitals(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string text = input;
    const std::string decoded = lw::DecodeHexText(text);
    LW_FUZZ_CHECK(decoded.size() == (input.size() + 1) / 2, "decoded length != ceil(len / 2)");
    LW_FUZZ_CHECK(text == decoded, "variable passed does not hold the result");

    // Lower-case digits read like capitals.
    std::string folded = capitals(input);
    LW_FUZZ_CHECK(lw::DecodeHexText(folded) == decoded, "lower case reads differently");

    // The pair reader and the text decoder agree, pair by pair.
    const std::string upper = capitals(input);
    for (std::size_t i = 0; i < upper.size(); i += 2) {
        const unsigned value = lw::hexPairValue(upper, i);
        LW_FUZZ_CHECK(value < 256, "pair value beyond one byte");
        LW_FUZZ_CHECK(static_cast<unsigned char>(decoded[i / 2]) == value,
                      "pair reads differently");
    }
    // Beyond the end there is nothing to read.
    LW_FUZZ_CHECK(lw::hexPairValue(upper, upper.size()) == 0, "value beyond the end");

    // Well-formed digit pairs give back exactly the bytes they encode.
    bool wellFormed = upper.size() % 2 == 0;
    for (const char c : upper) {
        wellFormed = wellFormed && isCapitalHexDigit(c);
    }
    if (wellFormed) {
        LW_FUZZ_CHECK(lw::test::hexOf(decoded) == upper, "well-formed digits do not round-trip");
    }
    return 0;
}
