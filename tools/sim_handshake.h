#pragma once
// The server's answers to the client's own messages: the information request "210", the
// login "220:..." and the test "202".
#include <string>
#include <string_view>

namespace lw::sim {

struct SimAccount {
    std::string user = "wache1";
    std::string password = "geheim";
    std::string messageLine = "A1B2";
};

struct HandshakeAnswer {
    std::string reply;           // lines to send back, CR LF included; empty: no answer
    bool loginAccepted = false;  // a "220:" line with the right user and password
};

// One line from the client, without its line end.
HandshakeAnswer answerClientLine(std::string_view line, const SimAccount& account);

// Two capital hexadecimal digits per byte, as the server writes its information lines.
std::string hexPairs(std::string_view bytes);

// Whether a login field from the client stands for expected. The client writes each byte
// without leading zeros (a tab is "9"), so both that form and plain digit pairs are read;
// either case of the letters.
bool hexFieldMatches(std::string_view hexField, std::string_view expected);

}  // namespace lw::sim
