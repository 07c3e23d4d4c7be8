#include "core/output_path.h"

#include <utility>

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
    log(true);
}

void OutputPath::showAndAlwaysLog() {
    m_list.addEntry(m_state.OutputLine);
    m_list.selectEntry(m_list.entryCount() - 1);
    log(true);
}

void OutputPath::logOnceMore() noexcept {
    if (m_state.SaveFlag == 1) {
        return;
    }
    try {
        log(false);
    } catch (const std::exception&) {
        // The alarm is on screen; this extra copy is not worth an error box.
    }
}

void OutputPath::log(bool reportFailure) {
    if (m_batchDepth > 0) {
        m_kept.push_back(m_state.OutputLine);
        m_keptReports = m_keptReports || reportFailure;
        return;
    }
    m_append(m_logPath, {m_state.OutputLine});
}

void OutputPath::endBatch() {
    if (m_batchDepth == 0 || --m_batchDepth > 0 || m_kept.empty()) {
        return;
    }
    const std::vector<std::string> lines = std::exchange(m_kept, {});
    const bool reports = std::exchange(m_keptReports, false);
    try {
        m_append(m_logPath, lines);
    } catch (const std::exception&) {
        if (reports) {
            throw;
        }
    }
}

}  // namespace lw
