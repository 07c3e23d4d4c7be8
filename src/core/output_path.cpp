/*
 * Takes the line standing in the shared OutputLine to the list at once and to the log either
 * directly or, inside a batch, through m_kept. Both ways end in append(), which counts the lines
 * that failed and puts a line about the gap in front of the next lines that go out. OutputLine
 * must be set before each call.
 */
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
    // The alarm is on screen; this extra copy is not worth an error box, nor is running out of
    // memory while keeping it.
    try {
        log(false);
    } catch (const std::exception&) {
    }
}

void OutputPath::log(bool reportFailure) {
    if (m_batchDepth > 0) {
        // A copy is kept because OutputLine will hold another text by the time the batch ends.
        m_kept.push_back(m_state.OutputLine);
        // One line that reports its failure is enough to make the whole batch report.
        m_keptReports = m_keptReports || reportFailure;
        return;
    }
    const Result<> logged = append({m_state.OutputLine});
    if (!logged && reportFailure) {
        throw LogWriteError(logged.error());
    }
}

Result<> OutputPath::append(const std::vector<std::string>& lines) {
    // Without a clock the gap line cannot be stamped, so the lines go out alone and m_missing only
    // grows.
    if (m_missing == 0 || m_clock == nullptr) {
        const LogAppendResult appended = m_append(m_logPath, lines);
        if (!appended) {
            m_missing += lines.size() - std::min(appended.error().linesWritten, lines.size());
            return fail(appended.error().message);
        }
        return {};
    }
    const Stamp now = m_clock->now();
    const std::string gap = now.date + " " + now.time + " - " + std::to_string(m_missing) +
                            " Zeilen konnten nicht in AW.dat geschrieben werden";
    std::vector<std::string> withGap;
    withGap.reserve(lines.size() + 1);
    withGap.push_back(gap);
    withGap.insert(withGap.end(), lines.begin(), lines.end());
    const LogAppendResult appended = m_append(m_logPath, withGap);
    // Counts the gap line as well, so 1 means that it got in and none of the caller's lines did.
    const std::size_t written =
        appended ? withGap.size() : std::min(appended.error().linesWritten, withGap.size());
    // The old count may be cleared only once the log itself tells of it; otherwise it is carried
    // on to the next attempt.
    if (written > 0) {
        m_missing = 0;
        m_list.addEntry(gap);
        m_list.selectEntry(m_list.entryCount() - 1);
    }
    // With 5 missing and 3 new lines, written = 2 means the gap line and one line got in, leaving
    // 2 missing; written = 0 leaves 5 + 3 = 8.
    m_missing += lines.size() - (written > 0 ? written - 1 : 0);
    if (!appended) {
        return fail(appended.error().message);
    }
    return {};
}

void OutputPath::endBatch() {
    // Only the outermost endBatch writes; one without a beginBatch does nothing.
    if (m_batchDepth == 0 || --m_batchDepth > 0 || m_kept.empty()) {
        return;
    }
    // Both members are emptied before the write, so a throw below leaves nothing behind for the
    // next batch.
    const std::vector<std::string> lines = std::exchange(m_kept, {});
    const bool reports = std::exchange(m_keptReports, false);
    const Result<> logged = append(lines);
    if (!logged && reports) {
        throw LogWriteError(logged.error());
    }
}

}  // namespace lw
