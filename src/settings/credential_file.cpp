/*
 * Finds a password in two places, in a fixed order: first the service manager's credential file,
 * then the secret store. readCredential keeps three outcomes apart: a value, nothing there, and a
 * failure for a path that is not a regular file. credentialOrStoredPassword builds on that and
 * words the store's failure with the caller's texts.
 */
#include "settings/credential_file.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <filesystem>

#include "core/regular_file.h"
#include "settings/secret_store.h"

namespace lw {

namespace {

// A password is short; anything larger is not one.
constexpr qint64 kMaxCredentialSize = 4096;

}  // namespace

Result<std::optional<std::string>> readCredential(std::string_view name) {
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    // A separator in the name could lead out of the credentials folder, so such a name counts as
    // not found.
    if (folder.isEmpty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    const QString path =
        QDir(folder).filePath(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // Only a plain file: opening a FIFO would wait for a writer for ever.
    if (fileKindAt(std::filesystem::path(path.toStdU16String())) == FileKind::NotRegular) {
        return fail(notRegularFileText("Zugangsdatei " + std::string(name)));
    }
    QFile file(path);
    // An unreadable or oversized file counts as no credential, not as a failure, so the caller
    // goes on to the store.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCredentialSize) {
        return std::nullopt;
    }
    std::string value = file.readAll().toStdString();
    // Strips each trailing line end, so "geheim\r\n" gives "geheim"; trailing blanks stay, as they
    // may belong to the password.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return value;
}

Result<std::string> credentialOrStoredPassword(std::string_view name, SecretStore* store,
                                               const std::string& what,
                                               const std::string& without) {
    Result<std::optional<std::string>> credential = readCredential(name);
    // A credential file that is empty still counts as given: the result is an empty password and
    // the store is not asked.
    if (credential && *credential) {
        return std::move(**credential);
    }
    if (store == nullptr) {
        // The credential's failure is returned only when there is no store to ask; otherwise the
        // store's answer decides.
        if (!credential) {
            return fail(credential.error());
        }
        return std::string();
    }
    SecretRead stored = store->readPassword();
    if (!stored) {
        return fail(what + " nicht lesbar (" + stored.error().toStdString() + "); " + without);
    }
    return std::move(*stored);
}

}  // namespace lw
