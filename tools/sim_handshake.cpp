/*
 * Answers a client's line from the line and the account alone, keeping no state between calls. A
 * login is checked by encoding the expected user and password and comparing texts, not by decoding
 * what came in. A line of no known kind gets an empty reply.
 */
#include "sim_handshake.h"

#include <cctype>

#include "core/text.h"

namespace lw::sim {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string clientEncoding(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += hexText(static_cast<unsigned char>(c));
    }
    return out;
}

}  // namespace

std::string hexPairs(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

// Decoding would be ambiguous without leading zeros: "941" could be 9 and 41 or 94 and 1. For a
// tab followed by "A", both "941" and "0941" match.
bool hexFieldMatches(std::string_view hexField, std::string_view expected) {
    const std::string field = upper(hexField);
    return field == clientEncoding(expected) || field == hexPairs(expected);
}

HandshakeAnswer answerClientLine(std::string_view line, const SimAccount& account) {
    HandshakeAnswer answer;
    if (line == "210") {
        answer.reply = std::string("100 FUNKWART-Simulator V1").append(kCrLf);
        answer.reply.append("111:1:").append(hexPairs("Leitwerk Simulator")).append(kCrLf);
        answer.reply.append("111:2:").append(hexPairs("Testbetrieb")).append(kCrLf);
        answer.reply.append("111:4:").append(account.messageLine).append(kCrLf);
    } else if (line == "202") {
        answer.reply = std::string("100").append(kCrLf);
    } else if (startsWith(line, "220:")) {
        // 220:<user>:<password>:<message line>; the message line is not checked.
        const std::string_view fields = line.substr(4);
        // For "77:67:A1" userEnd is 2 and passwordEnd 5, so the password is the two characters
        // from index 3. If either colon is missing, passwordEnd is npos and the login is refused
        // before the fields are cut.
        const auto userEnd = fields.find(':');
        const auto passwordEnd =
            userEnd == std::string_view::npos ? userEnd : fields.find(':', userEnd + 1);
        answer.loginAccepted =
            passwordEnd != std::string_view::npos &&
            hexFieldMatches(fields.substr(0, userEnd), account.user) &&
            hexFieldMatches(fields.substr(userEnd + 1, passwordEnd - userEnd - 1),
                            account.password);
        // A refused login gets a reply as well, so callers must go by loginAccepted.
        answer.reply =
            std::string(answer.loginAccepted ? "100" : "101 Login abgelehnt").append(kCrLf);
    }
    return answer;
}

}  // namespace lw::sim
