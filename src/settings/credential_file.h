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

}  // namespace lw
