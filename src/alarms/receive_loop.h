#pragma once
// tmrRead: every 100 ms one receive of at most 1024 bytes, then every complete line waiting.
#include "alarms/message_dispatcher.h"
#include "connection/client_parts.h"

namespace lw {

class ReceiveLoop final : private ReceiveDisplay {
  public:
    explicit ReceiveLoop(ClientParts parts);

    void tmrRead_Timer();

  private:
    void setRawText(std::string_view text) override;
    void setInfoText(std::string_view text) override;
    void applyWindowAction(WindowAction action) override;

    ClientParts m;
    MessageDispatcher m_dispatcher;
};

}  // namespace lw
