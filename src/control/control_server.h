#pragma once
// The command socket of the running program: leitwerk --status, --quittieren and --probealarm
// connect to it. Each caller sends one request line and gets one answer line; everything it
// sends is checked, waits are bounded and a few callers are served at a time. Never blocks.
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "control/control_commands.h"
#include "core/result.h"

class QLocalServer;

namespace lw {

class ControlServer final : public QObject {
  public:
    // Callers served at once; one more is answered "beschäftigt" and closed.
    static constexpr int kMaxCallers = 4;
    // A caller that sends no complete request in this time is answered and dropped.
    static constexpr std::chrono::milliseconds kRequestWait{3000};
    // How long the program is given for its answer, after which the caller hears it gave none.
    static constexpr std::chrono::milliseconds kAnswerWait{5000};
    static constexpr std::chrono::milliseconds kProbeWait{20000};
    // How long an answer may take to be read before the connection is cut.
    static constexpr std::chrono::milliseconds kLingerWait{2000};

    // folder: the settings folder, which names the socket (control_endpoint.h).
    ControlServer(std::string folder, ControlCommands& commands, QObject* parent = nullptr);
    ~ControlServer() override;
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Divides every wait above (tests, diagnosis); call before listen.
    void setTimerDivisor(int divisor) { m_divisor = divisor < 1 ? 1 : divisor; }

    // Starts listening, for this user only. takeOverStale: this program holds the folder
    // lock, so a socket still there was left by a run that crashed and is removed first;
    // without the lock an existing socket may be a living program's and is left alone.
    // Fails with a German reason.
    Result<> listen(bool takeOverStale);
    bool isListening() const;
    // The full name listened on.
    QString endpoint() const;
    // Callers being served now.
    int callers() const { return *m_callers; }

  private:
    void acceptCallers();
    std::chrono::milliseconds divided(std::chrono::milliseconds wait) const;

    std::string m_folder;
    ControlCommands& m_commands;
    QLocalServer* m_server;
    int m_divisor = 1;
    // Shared with the callers' sessions, which count themselves off when they end.
    std::shared_ptr<int> m_callers = std::make_shared<int>(0);
};

}  // namespace lw
