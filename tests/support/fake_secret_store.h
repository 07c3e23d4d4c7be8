#pragma once
// A secret store in memory; can be told to be unavailable.
#include "settings/secret_store.h"

namespace lw::test {

class FakeSecretStore final : public SecretStore {
  public:
    SecretRead readPassword() override {
        if (!available) {
            return Failure{QString("Passwortspeicher nicht erreichbar")};
        }
        return password;
    }
    SecretWrite writePassword(const std::string& value) override {
        if (!available) {
            return Failure{QString("Passwortspeicher nicht erreichbar")};
        }
        password = value;
        return {};
    }

    std::string password;
    bool available = true;
};

}  // namespace lw::test
