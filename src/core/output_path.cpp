#include "core/output_path.h"

#include <algorithm>
#include <exception>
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
    append({m_state.OutputLine});
}

void OutputPath::append(const std::vector<std::string>& lines) {
    if (m_missing == 0 || m_clock == nullptr) {
        try {
            m_append(m_logPath, lines);
        } catch (const LogWriteError& e) {
            m_missing += lines.size() - std::min(e.linesWritten(), lines.size());
            throw;
        } catch (const std::exception&) {
            m_missing += lines.size();
            throw;
        }
        return;
    }
    const Stamp now = m_clock->now();
    const std::string gap = now.date + " " + now.time + " - " + std::to_string(m_missing) +
                            " Zeilen konnten nicht in AW.dat geschrieben werden";
    std::vector<std::string> withGap;
    withGap.reserve(lines.size() + 1);
    withGap.push_back(gap);
    withGap.insert(withGap.end(), lines.begin(), lines.end());
    std::size_t written = withGap.size();
    std::exception_ptr failure;
    try {
        m_append(m_logPath, withGap);
    } catch (const LogWriteError& e) {
        written = std::min(e.linesWritten(), withGap.size());
        failure = std::current_exception();
    } catch (const std::exception&) {
        written = 0;
        failure = std::current_exception();
    }
    if (written > 0) {
        m_missing = 0;
        m_list.addEntry(gap);
        m_list.selectEntry(m_list.entryCount() - 1);
    }
    m_missing += lines.size() - (written > 0 ? written - 1 : 0);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void OutputPath::endBatch() {
    if (m_batchDepth == 0 || --m_batchDepth > 0 || m_kept.empty()) {
        return;
    }
    const std::vector<std::string> lines = std::exchange(m_kept, {});
    const bool reports = std::exchange(m_keptReports, false);
    try {
        append(lines);
    } catch (const std::exception&) {
        if (reports) {
            throw;
        }
    }
}

}  // namespace lw
