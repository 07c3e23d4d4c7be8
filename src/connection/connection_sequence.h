#pragma once
// Connect, login and disconnect: one step per tick of tmrNeustart, so the window stays
// responsive and the server has a second to answer each request.
#include <string>

#include "connection/client_parts.h"

namespace lw {

class ConnectionSequence {
  public:
    explicit ConnectionSequence(ClientParts parts) : m(std::move(parts)) {}

    // The user's click: a failed sequence asks whether to end the program.
    void cmdConnect_Click();
    // Autostart and the supervision's rebuild: nobody may be there to answer a question, so a
    // failed sequence says so in the info line and leaves the supervision to try again.
    void connectUnattended();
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
    bool m_unattended = false;
};

}  // namespace lw
