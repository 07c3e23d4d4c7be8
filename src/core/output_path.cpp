#include "core/output_path.h"

namespace lw {

void OutputPath::ShowOutputLine() {
    m_list.addEntry(m_state.OutputLine);
    m_list.selectEntry(m_list.entryCount() - 1);
    AppendToLog();
}

void OutputPath::AppendToLog() {
    if (m_state.SaveFlag != 1) {
        return;
    }
    m_append(m_logPath, m_state.OutputLine);
}

void OutputPath::logOnceMore() noexcept {
    if (m_state.SaveFlag == 1) {
        return;
    }
    try {
        m_append(m_logPath, m_state.OutputLine);
    } catch (const std::exception&) {
        // The alarm is on screen; this extra copy is not worth an error box.
    }
}

}  // namespace lw
