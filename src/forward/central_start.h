#pragma once
// The central history as [Verlauf] of leitwerk.ini names it: the server with the password from
// the credential verlauf-passwort or the secret store.
#include <functional>
#include <string>

#include "settings/central_options.h"
#include "store/central_database.h"

namespace lw {

// The server of `options` (which must be enabled) with its password. storeReachable: a window
// or a session bus, so that the secret store may be asked; else only the credential counts.
// log: the German line when the password cannot be read (then no password is sent).
CentralServer centralServerFor(const CentralOptions& options, bool storeReachable,
                               const std::function<void(const std::string&)>& log);

}  // namespace lw
