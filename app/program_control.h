#pragma once
// The running program's answers to leitwerk --status, --quittieren and --probealarm, and the
// command socket they come through. The one place the engine meets the command socket.
#include <string>

#include "client_app.h"
#include "control/control_commands.h"
#include "control/control_server.h"
#include "core/result.h"

namespace lw {

class ProgramCommands final : public ControlCommands {
  public:
    // client: started; folder: the settings folder, as the status names it.
    ProgramCommands(ClientApp& client, std::string folder);

    // Version, folder, process, connection phase and the info line.
    void status(Reply reply) override;
    void acknowledge(const std::string& target, const std::string& who, Reply reply) override;
    void probe(const std::string& who, Reply reply) override;

  private:
    ClientApp& m_client;
    std::string m_folder;
};

// The German word for the phase, as the status shows it.
const char* phaseText(ConnectionPhase phase);

class ProgramControl {
  public:
    ProgramControl(ClientApp& client, const std::string& folder, int timerDivisor);

    // Listens once StartUp went well. folderHeld: this program holds the folder lock, so a
    // socket a crashed run left behind is taken over. Fails with a German reason; the program
    // goes on without the command socket then.
    Result<> start(bool folderHeld) { return m_server.listen(folderHeld); }
    ControlServer& server() { return m_server; }

  private:
    ProgramCommands m_commands;
    ControlServer m_server;
};

}  // namespace lw
