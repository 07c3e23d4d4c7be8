#pragma once
// Which alarm server the next connect attempt goes to. Three failed attempts in a row on one
// server move to the other; once both have failed three times in a row, every failure moves
// on, so neither is ever given up. A login ends the run of failures where it happened.
namespace lw {

class ServerChoice {
  public:
    static constexpr int kTriesBeforeSwitch = 3;

    // Without a second server every attempt goes to the first.
    void setSecondAvailable(bool available);
    bool onSecond() const { return m_onSecond; }
    // Both servers failed three times in a row: the attempts alternate.
    bool alternating() const { return m_alternating; }

    // The attempt on the current server failed; true when the next one goes to the other.
    bool attemptFailed();
    // The current server accepted the login.
    void loggedIn();
    // A trial login on the first server while on the second succeeded: it is the link now.
    void backToFirst();

  private:
    bool m_hasSecond = false;
    bool m_onSecond = false;
    int m_failures = 0;
    bool m_switchedWithoutLogin = false;
    bool m_alternating = false;
};

}  // namespace lw
