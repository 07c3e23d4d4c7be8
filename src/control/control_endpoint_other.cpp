// A named pipe: QLocalServer::UserAccessOption gives it an access list of this user alone.
#include "control/control_endpoint.h"

namespace lw {

Result<QString> controlEndpoint(const std::string& folder) {
    return controlSocketName(folder);
}

}  // namespace lw
