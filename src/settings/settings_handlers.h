#pragma once
// LoadSettings and SaveSettings: telnet.ini beside the program carries the settings, the
// user's secret store the password.
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/control_model.h"
#include "core/dialogs.h"
#include "core/program_state.h"
#include "core/result.h"
#include "settings/secret_store.h"

namespace lw {

class SettingsHandlers {
  public:
    // endProgram: closes the window and ends the program (first-run No). autostart: the
    // settings ask for a connection at once; starting it is the connection's business.
    SettingsHandlers(ProgramState& state, ControlModel& controls, Dialogs& dialogs,
                     const Clock& clock, SecretStore& store, std::function<void()> endProgram,
                     std::function<void()> autostart)
        : m_state(state),
          m_controls(controls),
          m_dialogs(dialogs),
          m_clock(clock),
          m_store(store),
          m_endProgram(std::move(endProgram)),
          m_autostart(std::move(autostart)) {}

    // Both fail when telnet.ini cannot be read or replaced, with the message for the user.
    Result<> LoadSettings();
    Result<> SaveSettings();
    Result<> cmdTelnetSpeichern_Click() { return SaveSettings(); }
    // The password LoadSettings puts into edPasswort instead of line 5 of telnet.ini or the
    // store's; the store is not read then.
    void setFixedPassword(std::string password) { m_fixedPassword = std::move(password); }

    std::string settingsPath() const { return m_state.AppDir + "/telnet.ini"; }

  private:
    void firstRunQuestion();
    std::string storedPassword();

    ProgramState& m_state;
    ControlModel& m_controls;
    Dialogs& m_dialogs;
    const Clock& m_clock;
    SecretStore& m_store;
    std::function<void()> m_endProgram;
    std::function<void()> m_autostart;
    std::optional<std::string> m_fixedPassword;
};

}  // namespace lw
