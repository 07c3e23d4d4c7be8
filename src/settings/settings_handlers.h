#pragma once
// LoadSettings and SaveSettings: telnet.ini beside the program carries the settings, the
// user's secret store the password.
#include <optional>
#include <string>

#include "connection/client_parts.h"
#include "connection/connection_sequence.h"
#include "settings/secret_store.h"

namespace lw {

class SettingsHandlers {
  public:
    SettingsHandlers(ClientParts parts, ConnectionSequence& sequence, SecretStore& store)
        : m(std::move(parts)), m_sequence(sequence), m_store(store) {}

    void LoadSettings();
    void SaveSettings();
    void cmdTelnetSpeichern_Click() { SaveSettings(); }
    // The password LoadSettings puts into edPasswort instead of line 5 of telnet.ini or the
    // store's; the store is not read then.
    void setFixedPassword(std::string password) { m_fixedPassword = std::move(password); }

    std::string settingsPath() const { return m.state.AppDir + "/telnet.ini"; }

  private:
    void firstRunQuestion();
    std::string storedPassword();

    ClientParts m;
    ConnectionSequence& m_sequence;
    SecretStore& m_store;
    std::optional<std::string> m_fixedPassword;
};

}  // namespace lw
