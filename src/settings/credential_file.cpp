#include "settings/credential_file.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace lw {

namespace {

// A password is short; anything larger is not one.
constexpr qint64 kMaxCredentialSize = 4096;

}  // namespace

std::optional<std::string> readCredential(std::string_view name) {
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    if (folder.isEmpty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    QFile file(
        QDir(folder).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCredentialSize) {
        return std::nullopt;
    }
    std::string value = file.readAll().toStdString();
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

}  // namespace lw
