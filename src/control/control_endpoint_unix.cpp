// The socket in the user's runtime folder: a folder of another user, or one others can enter,
// would let them reach the program's commands or put their own socket in its place. Found as
// Qt finds it (XDG_RUNTIME_DIR, else runtime-<user> in the temporary folder), without Qt's
// warning on standard error, which a service's log takes line by line.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "control/caller_name.h"
#include "control/control_endpoint.h"

namespace lw {

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

QString runtimeFolder() {
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !given.isEmpty()
               ? given
               : QDir::tempPath() + "/runtime-" + QString::fromStdString(callerLoginName());
}

}  // namespace

Result<QString> controlEndpoint(const std::string& folder, EndpointUse use) {
    const QString dir = runtimeFolder();
    if (use == EndpointUse::Listen && !QFileInfo::exists(dir) && QDir().mkpath(dir)) {
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QFileInfo info(dir);
    if (use == EndpointUse::Connect && !info.exists() && !info.isSymLink()) {
        // Nobody has listened there: the connect finds no socket.
        return dir + "/" + controlSocketName(folder);
    }
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::geteuid() ||
        (info.permissions() & kOthers) != 0) {
        return fail("kein privater Laufzeitordner für den Befehlskanal (" + dir.toStdString() +
                    ")");
    }
    return dir + "/" + controlSocketName(folder);
}

bool endpointTaken(const QString& endpoint) {
    const QFileInfo info(endpoint);
    return info.exists() || info.isSymLink();
}

}  // namespace lw
