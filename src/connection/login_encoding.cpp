/*
 * Turns a trimmed login field into hexadecimal character codes.
 */
#include "connection/login_encoding.h"

#include "core/text.h"

namespace lw {

std::string encodeLoginField(std::string_view fieldText) {
    std::string out;
    for (const char c : trimBlanks(fieldText)) {
        // Without the cast, codes above 127 could arrive as negative numbers.
        out += hexText(static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace lw
