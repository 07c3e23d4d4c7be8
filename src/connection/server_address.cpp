/*
 * Turns the text of a second server setting into an address and port, or into a problem line for
 * the caller's list. The text is trimmed, split at its last colon, and each half must pass its own
 * parser; a failure at any step gives nullopt, which only the configuration entry point turns into
 * a message.
 */
#include "connection/server_address.h"

#include "connection/address_text.h"
#include "core/text.h"

namespace lw {

namespace {

// All bits set read the same in either byte order, so this compares directly with a network-order
// address.
constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;

// As leitwerk.ini's other problems show a value: no control characters, 40 characters at most.
std::string shownValue(std::string_view value) {
    constexpr std::size_t kLongest = 40;
    std::string shown(value.substr(0, kLongest));
    for (char& c : shown) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the test below 0x20 and
        // blank out umlauts.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = ' ';
        }
    }
    if (value.size() > kLongest) {
        shown += "...";
    }
    return shown;
}

}  // namespace

std::optional<ServerAddress> parseServerAddress(std::string_view text) {
    const std::string trimmed = trimBlanks(text);
    // With "1:2:3" the host part is "1:2", left for the address parser to judge.
    const auto colon = trimmed.rfind(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    // The views point into trimmed, so the result copies the host.
    const std::string_view whole(trimmed);
    const std::string_view host = whole.substr(0, colon);
    const std::string_view port = whole.substr(colon + 1);
    // Blanks around the colon would be a second way to write the same address.
    if (host.empty() || port.empty() || host.back() == ' ' || port.front() == ' ') {
        return std::nullopt;
    }
    const auto address = parseIpv4Address(host);
    const auto number = parsePortText(port);
    if (!address || *address == kBroadcast || !number) {
        return std::nullopt;
    }
    return ServerAddress{*address, *number, std::string(host) + ":" + std::to_string(*number)};
}

std::string secondServerProblem(std::string_view value) {
    return "leitwerk.ini [Verbindung] Ersatzserver=" + shownValue(value) +
           " ist ung\xC3\xBCltig (IPv4-Adresse:Port, z. B. 192.168.1.20:4000), es gibt keinen "
           "Ersatzserver";
}

std::optional<ServerAddress> configuredSecondServer(std::string_view value,
                                                    std::vector<std::string>& problems) {
    // Blanks alone mean no second server, not a problem.
    if (trimBlanks(value).empty()) {
        return std::nullopt;
    }
    auto second = parseServerAddress(value);
    if (!second) {
        problems.push_back(secondServerProblem(value));
    }
    return second;
}

}  // namespace lw
