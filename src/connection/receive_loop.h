#pragma once
// tmrRead: every 100 ms (and whenever data arrives) one receive of at most 1024 bytes, then
// every complete line waiting.
#include <functional>

#include "alarms/message_dispatcher.h"
#include "connection/server_link.h"
#include "core/control_model.h"
#include "core/held_failure.h"

namespace lw {

class ReceiveLoop {
  public:
    // connectionLost: called when a receive finds the connection closed or broken; told which.
    ReceiveLoop(ControlModel& controls, ServerLink& link, MessageDispatcher& dispatcher,
                HeldFailure& held, std::function<void(bool closedByServer)> connectionLost)
        : m_controls(controls),
          m_link(link),
          m_dispatcher(dispatcher),
          m_held(held),
          m_connectionLost(std::move(connectionLost)) {}

    void tmrRead_Timer();

  private:
    ControlModel& m_controls;
    ServerLink& m_link;
    MessageDispatcher& m_dispatcher;
    HeldFailure& m_held;
    std::function<void(bool)> m_connectionLost;
};

}  // namespace lw
