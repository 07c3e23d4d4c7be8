// A named pipe: QLocalServer::UserAccessOption gives it an access list of this user alone.
#include "control/control_endpoint.h"

namespace lw {

Result<QString> controlEndpoint(const std::string& folder, EndpointUse) {
    return controlSocketName(folder);
}

// A pipe of a living program refuses a second server of the same name by itself.
bool endpointTaken(const QString&) {
    return false;
}

}  // namespace lw
