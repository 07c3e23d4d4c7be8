#pragma once
// The user's own store for secrets, holding the one login password of this program. Only
// secret_store.cpp knows QtKeychain; everything else sees this small interface, so the
// settings code can be tested with a fake store.
#include <QString>
#include <string>

#include "core/result.h"

namespace lw {

// The password (8-bit text) that was read, or a short German reason why the store could not.
using SecretRead = Result<std::string, QString>;
// Nothing, or a short German reason why the store could not take the password.
using SecretWrite = Result<void, QString>;

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // An empty value when no entry exists.
    virtual SecretRead readPassword() = 0;
    // Replaces the entry; an empty password is stored as well and reads back as empty.
    virtual SecretWrite writePassword(const std::string& password) = 0;
};

// The platform's store through QtKeychain (Secret Service on Linux, the credential store on
// Windows, Keychain on macOS), never a plaintext fallback. Needs a QCoreApplication; every
// call waits in a local event loop, bounded by timeoutMs, because a locked store may wait
// for a prompt that nobody sees.
class KeychainSecretStore final : public SecretStore {
  public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Leitwerk Telnet-Client"),
                                 QString key = QStringLiteral("FUNKWART-Passwort"),
                                 int timeoutMs = 3000);

    SecretRead readPassword() override;
    SecretWrite writePassword(const std::string& password) override;

  private:
    QString m_service;
    QString m_key;
    int m_timeoutMs;
};

}  // namespace lw
