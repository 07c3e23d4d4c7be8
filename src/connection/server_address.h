#pragma once
// The second alarm server as leitwerk.ini names it: "a.b.c.d:port", by the same strict rules
// as the first server's address and port fields, so that a typing error never reaches the
// network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

struct ServerAddress {
    std::uint32_t address = 0;  // network byte order
    std::uint16_t port = 0;
    std::string text;  // "a.b.c.d:port" as shown in the info line, AW.dat and the status

    bool operator==(const ServerAddress&) const = default;
};

// nullopt for anything but an IPv4 address, a colon and a port 1..65535 (blanks allowed at
// both ends); 255.255.255.255 is refused as it is for the first server.
std::optional<ServerAddress> parseServerAddress(std::string_view text);

// The German line (UTF-8) that reports a [Verbindung] Ersatzserver value that is not valid,
// in the form of leitwerk.ini's other problems.
std::string secondServerProblem(std::string_view value);

// The second server of a [Verbindung] Ersatzserver value: nullopt when it is empty, and when
// it is not valid, which then adds its problem line to `problems`.
std::optional<ServerAddress> configuredSecondServer(std::string_view value,
                                                    std::vector<std::string>& problems);

}  // namespace lw
