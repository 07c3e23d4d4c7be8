#pragma once
// [Web] in leitwerk.ini: the web server for wall screens and other programs. The token is a
// secret: it is never logged and never put into a page.
#include <string>

namespace lw {

// A token shorter than this cannot guard a server others can reach.
inline constexpr std::size_t kShortestWebToken = 20;

struct WebOptions {
    int port = 0;                       // Port: 0 off, else 1 to 65535
    std::string address = "127.0.0.1";  // Adresse: where it listens
    std::string token;                  // Token: empty: no login (loopback only)
    std::string certificate;            // Zertifikat: PEM file; with Schluessel: HTTPS
    std::string key;                    // Schluessel: PEM file of the private key

    bool enabled() const { return port != 0; }
    bool https() const { return !certificate.empty() || !key.empty(); }
};

class IniReader;

// [Web] of leitwerk.ini (loadLeitwerkIni reads the whole file).
void readWebOptions(IniReader& ini, WebOptions& options);

// Why the web server must not start with these options (German, UTF-8, without the token),
// or "" when it may: an address that is not one, or one beyond loopback without a token of
// kShortestWebToken characters or more, or only one of certificate and key.
std::string webStartRefusal(const WebOptions& options);

}  // namespace lw
