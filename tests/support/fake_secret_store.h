#pragma once
// A secret store in memory; can be told to be unavailable.
#include "settings/secret_store.h"

namespace lw::test {

class FakeSecretStore final : public SecretStore {
  public:
    SecretResult readPassword() override {
        if (!available) {
            return {false, {}, "Passwortspeicher nicht erreichbar"};
        }
        return {true, password, {}};
    }
    SecretResult writePassword(const std::string& value) override {
        if (!available) {
            return {false, {}, "Passwortspeicher nicht erreichbar"};
        }
        password = value;
        return {true, {}, {}};
    }

    std::string password;
    bool available = true;
};

}  // namespace lw::test
