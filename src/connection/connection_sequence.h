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
    // Each false: the tick ends at once (no socket could be made, or the program is ending).
    bool step1();
    void step2();
    void step3();
    bool step4();
    void closingRule();
    // The failed conclusion: the no-connection question, then the disconnect; false when the
    // user chose to end the program.
    bool failedConclusion();
    void buildLoginFields();
    void showInfo(const std::string& text);
    std::string loginMessage() const;

    ClientParts m;
};

}  // namespace lw
