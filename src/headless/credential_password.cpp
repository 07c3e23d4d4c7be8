/*
 * Converts a credential's bytes to Windows-1252 only when they are valid UTF-8; plain ASCII comes
 * through unchanged.
 */
#include "headless/credential_password.h"

#include "core/cp1252_from_utf8.h"

namespace lw {

std::optional<std::string> passwordFromCredential(const std::optional<std::string>& bytes) {
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    return isValidUtf8(*bytes) ? cp1252FromUtf8(*bytes) : *bytes;
}

}  // namespace lw
