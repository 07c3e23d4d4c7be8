#include "control/control_endpoint.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace lw {

namespace {

QString canonicalFolder(const std::string& folder) {
    const QString absolute = QDir(QString::fromStdString(folder)).absolutePath();
    const QString canonical = QFileInfo(absolute).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(absolute) : canonical;
}

}  // namespace

QString controlSocketName(const std::string& folder) {
    // 96 bits: no two folders meet, and the path stays far below the 108 bytes of a Unix socket.
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(folder).toUtf8(), QCryptographicHash::Sha256);
    return "leitwerk-" + QString::fromLatin1(hash.left(12).toHex());
}

std::string controlFolderText(const std::string& folder) {
    return QDir::toNativeSeparators(QDir(QString::fromStdString(folder)).absolutePath())
        .toStdString();
}

}  // namespace lw
