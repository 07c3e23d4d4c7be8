#pragma once
// tmrRead: every 100 ms (and whenever data arrives) one receive of at most 1024 bytes, then
// every complete line waiting.
#include <functional>

#include "alarms/message_dispatcher.h"
#include "connection/client_parts.h"

namespace lw {

class ReceiveLoop {
  public:
    // connectionLost: called when a receive finds the connection closed or broken; told which.
    ReceiveLoop(ClientParts parts, std::function<void(bool closedByServer)> connectionLost)
        : m(std::move(parts)), m_connectionLost(std::move(connectionLost)) {}

    void tmrRead_Timer();

  private:
    ClientParts m;
    std::function<void(bool)> m_connectionLost;
};

}  // namespace lw
