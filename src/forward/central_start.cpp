/*
 * Copies the connection settings into a CentralServer and adds the password looked up separately.
 * A failed lookup is only logged, so the caller gets a server back either way.
 */
#include "forward/central_start.h"

#include <QString>

#include "settings/secret_store.h"

namespace lw {

CentralServer centralServerFor(const CentralOptions& options, bool storeReachable,
                               const std::function<void(const std::string&)>& log) {
    CentralServer server;
    server.host = options.host;
    server.port = options.port;
    server.user = options.user;
    server.database = options.database;
    server.sslMode = options.sslMode;
    server.station = options.station;
    KeychainSecretStore store(QStringLiteral("Leitwerk Telnet-Client"),
                              QString::fromLatin1(kCentralPasswordKey));
    // A null store tells centralPassword that the secret store may not be asked.
    Result<std::string> password = centralPassword(storeReachable ? &store : nullptr);
    if (password) {
        server.password = std::move(*password);
    } else if (log) {
        // server.password keeps its initial value here, and an empty `log` function means the
        // failure goes unreported.
        log(password.error());
    }
    return server;
}

}  // namespace lw
