#pragma once
// Secrets handed over by the service manager: systemd's LoadCredential= puts each one in a
// file of its own in the folder $CREDENTIALS_DIRECTORY names, readable by the service alone.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace lw {

// The credential `name` without a final line end, or nothing when no credentials folder is
// set or it holds no such file. A name with a path separator is never looked up. A FIFO,
// device or socket of that name is never opened: that fails, with the message.
Result<std::optional<std::string>> readCredential(std::string_view name);

class SecretStore;

// A password that is never in a file: the credential `name` when the service manager gives
// one, else the entry of `store` (nullptr: the credential only). Empty: log in without one.
// A store that cannot be read fails with "<what> nicht lesbar (<reason>); <without>".
Result<std::string> credentialOrStoredPassword(std::string_view name, SecretStore* store,
                                               const std::string& what, const std::string& without);

}  // namespace lw
