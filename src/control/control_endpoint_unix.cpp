// The socket in the user's runtime folder: a folder of another user, or one others can enter,
// would let them reach the program's commands or put their own socket in its place.
#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>

#include "control/control_endpoint.h"

namespace lw {

Result<QString> controlEndpoint(const std::string& folder) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QFileInfo info(dir);
    const QFileDevice::Permissions open = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (dir.isEmpty() || !info.isDir() || info.ownerId() != ::geteuid() ||
        (info.permissions() & open) != 0) {
        return fail("kein privater Laufzeitordner für den Befehlskanal (XDG_RUNTIME_DIR" +
                    (dir.isEmpty() ? std::string() : ": " + dir.toStdString()) + ")");
    }
    return dir + "/" + controlSocketName(folder);
}

bool endpointTaken(const QString& endpoint) {
    const QFileInfo info(endpoint);
    return info.exists() || info.isSymLink();
}

}  // namespace lw
