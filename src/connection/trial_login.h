#pragma once
// A connect and login to the first server while the client stays on the second: the same
// requests as the connect sequence ("210", then the login with the greeting's message line),
// on a connection of its own. Nothing it receives is dispatched: until the client switches,
// the second server delivers the alarms, and whatever follows the login's "100" stays in the
// trial's input for the receive loop once its connection has become the link.
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "connection/server_address.h"
#include "connection/server_link.h"
#include "core/program_state.h"

namespace lw {

class TrialLogin final : public QObject {
    Q_OBJECT
  public:
    TrialLogin();

    // Connects to `to` and logs in with the encoded fields; whatever went before is cancelled.
    // Fails when the login has not been accepted within timeoutMs.
    void start(const ServerAddress& to, std::string userName, std::string password, int timeoutMs);
    // The connection is closed, nothing is reported.
    void cancel();
    bool running() const { return m_stage != Stage::Idle && m_stage != Stage::LoggedIn; }

    // After loggedIn: the connection to hand over (ServerLink::takeOver), the greeting's
    // information entries for the output list and its message line.
    ServerLink& link() { return m_link; }
    const std::vector<std::string>& greetingEntries() const { return m_entries; }
    const std::string& messageLine() const { return m_messageLine; }

  signals:
    void loggedIn();
    void failed();

  private:
    enum class Stage { Idle, AwaitingGreeting, AwaitingLogin, LoggedIn };

    void receive();
    void fail();

    ProgramState m_scratch;  // the receive count of a connection no handler reads
    ServerLink m_link{m_scratch};
    QTimer m_timeout;
    Stage m_stage = Stage::Idle;
    std::string m_userName;
    std::string m_password;
    std::string m_messageLine;
    std::vector<std::string> m_entries;
};

}  // namespace lw
