#pragma once
// One caller on the command socket: its request line read within bounds, handed to the
// commands, and the one answer written back. Deletes itself when the caller is gone or done.
#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "control/control_commands.h"
#include "control/control_protocol.h"

class QLocalSocket;

namespace lw {

struct ControlWaits {
    std::chrono::milliseconds request;
    std::chrono::milliseconds answer;
    std::chrono::milliseconds probe;
    std::chrono::milliseconds linger;
};

class ControlSession final : public QObject {
  public:
    // Takes the socket over; callers counts the living sessions and is counted down at the end.
    ControlSession(QLocalSocket* socket, ControlCommands& commands, const ControlWaits& waits,
                   std::shared_ptr<int> callers, QObject* parent);
    ~ControlSession() override;

    // Writes the answer and closes; only the first one counts.
    void answer(const ControlAnswer& answer);

    // A caller that cannot be served now: answered at once and closed, without a session.
    static void refuse(QLocalSocket* socket, const ControlAnswer& answer,
                       std::chrono::milliseconds linger);

  private:
    void read();
    void ask(const ControlRequest& request);
    void timedOut();

    QLocalSocket* m_socket;
    ControlCommands& m_commands;
    ControlWaits m_waits;
    std::shared_ptr<int> m_callers;
    QTimer m_timer;
    QByteArray m_buffer;
    bool m_asked = false;
    bool m_answered = false;
};

}  // namespace lw
