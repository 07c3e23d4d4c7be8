#pragma once
// The login password from a credential file of the service manager.
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// The name under which the service passes the password (LoadCredential=).
inline constexpr std::string_view kPasswordCredential = "funkwart-passwort";

// The password as the program keeps it (Windows-1252) from the file's bytes: a file an editor
// or `echo` wrote is UTF-8 and is converted; other bytes are taken as they are. An empty file
// gives nothing: the unit names an empty default for a file that is not there, and then
// telnet.ini and the secret store hold the password as without a service.
std::optional<std::string> passwordFromCredential(const std::optional<std::string>& bytes);

}  // namespace lw
