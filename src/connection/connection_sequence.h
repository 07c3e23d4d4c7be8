#pragma once
// Connect, login and disconnect: one step per tick of tmrNeustart, so the window stays
// responsive and the server has a second to answer each request.
#include <string>

#include "connection/client_parts.h"

namespace lw {

class ConnectionSequence {
  public:
    explicit ConnectionSequence(ClientParts parts) : m(std::move(parts)) {}

    void cmdConnect_Click();
    void tmrNeustart_Timer();
    void SendLogin();
    void cmdDisconnect_Click();

  private:
    bool step1();  // false when no socket could be made: the tick ends at once
    void step2();
    void step3();
    void step4();
    void closingRule();
    // The failed conclusion: the no-connection question, then the disconnect.
    void failedConclusion();
    void buildLoginFields();
    void showInfo(const std::string& text);
    std::string loginMessage() const;

    ClientParts m;
};

}  // namespace lw
