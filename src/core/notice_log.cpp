/*
 * Puts the notice into the shared OutputLine, replacing what stood there, and has OutputPath show
 * and log it inside HeldFailure's run().
 */
#include "core/notice_log.h"

#include "core/text.h"

namespace lw {

void NoticeLog::write(const std::string& text) {
    const Stamp now = m_clock.now();
    m_state.OutputLine = now.date + " " + now.time + " - " + w1252(text);
    m_held.run([this] { m_output.showAndAlwaysLog(); });
}

}  // namespace lw
