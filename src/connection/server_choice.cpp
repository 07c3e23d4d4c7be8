/*
 * Counts failed connect attempts and flips between two servers; a login clears the counts but
 * keeps the current server.
 */
#include "connection/server_choice.h"

namespace lw {

void ServerChoice::setSecondAvailable(bool available) {
    m_hasSecond = available;
    if (!available) {
        *this = ServerChoice();
    }
}

bool ServerChoice::attemptFailed() {
    if (!m_hasSecond) {
        return false;
    }
    // Failures 3 and 6 without a login switch servers; the sixth also sets alternating, so the
    // seventh switches at once.
    ++m_failures;
    if (!m_alternating && m_failures < kTriesBeforeSwitch) {
        return false;
    }
    if (!m_alternating) {
        // The second switch without a login between: both have had their three tries.
        m_alternating = m_switchedWithoutLogin;
        m_switchedWithoutLogin = true;
    }
    m_onSecond = !m_onSecond;
    m_failures = 0;
    return true;
}

void ServerChoice::loggedIn() {
    m_failures = 0;
    m_switchedWithoutLogin = false;
    m_alternating = false;
}

void ServerChoice::backToFirst() {
    m_onSecond = false;
    loggedIn();
}

}  // namespace lw
