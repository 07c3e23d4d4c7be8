#pragma once
// The one path by which output lines reach the list and the log file AW.dat.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/log_file.h"
#include "core/program_state.h"
#include "core/result.h"
#include "core/text.h"

namespace lw {

// The output list as the output path sees it: entries are only ever appended.
class OutputList {
  public:
    virtual ~OutputList() = default;
    virtual void addEntry(std::string_view line) = 0;
    virtual std::size_t entryCount() const = 0;
    virtual void selectEntry(std::size_t index) = 0;
};

inline constexpr const char* kLogFileName = "AW.dat";

// How lines reach the log: appendLinesToFile (lw_log_file), or nothing where no disk is
// wanted. Appends the lines in order, each whole or not at all; at the first that fails it
// stops and says how many got in, and the lines before it stay. No default: the program's
// writer needs Qt, and lw_core does without it.
using LogAppend = LogAppendResult (*)(const std::string& path,
                                      const std::vector<std::string>& lines);

class OutputPath {
  public:
    // clock: stamps the line that tells of lines missing in the log; without it they are
    // only counted.
    OutputPath(ProgramState& state, OutputList& list, std::string logPath, LogAppend append,
               const Clock* clock = nullptr)
        : m_state(state),
          m_list(list),
          m_logPath(std::move(logPath)),
          m_append(append),
          m_clock(clock) {}

    // Adds OutputLine to the list, selects it and logs it.
    void ShowOutputLine();
    // Logs OutputLine when SaveFlag is 1.
    void AppendToLog();
    // ShowOutputLine, logging whatever SaveFlag holds: the client's own warnings explain a
    // gap in the alarms, and the log must say so. A failure of the log is thrown as
    // LogWriteError, here and in the other methods, for the event loop's guard to report.
    void showAndAlwaysLog();
    // A ZVEI alarm's first line stands in the log whatever SaveFlag holds, and exactly once:
    // with SaveFlag 1 ShowOutputLine has logged it already. Failures here stay silent.
    void logOnceMore() noexcept;

    // Between beginBatch and endBatch the lines to log are kept and go to the log together at
    // the end, in their order: one opening of the file for a receive instead of one a line.
    // The list gets each line at once. endBatch throws when the log fails for a line that
    // would have reported its failure on its own.
    void beginBatch() { ++m_batchDepth; }
    void endBatch();

    const std::string& logPath() const { return m_logPath; }
    // Lines that could not be logged since the log last told of a gap.
    std::size_t missingLines() const { return m_missing; }

  private:
    void log(bool reportFailure);
    // Appends the lines; once lines are missing, a line saying how many goes first, and the
    // list shows it when it got in.
    Result<> append(const std::vector<std::string>& lines);

    ProgramState& m_state;
    OutputList& m_list;
    std::string m_logPath;
    LogAppend m_append;
    const Clock* m_clock;
    std::size_t m_missing = 0;
    int m_batchDepth = 0;
    std::vector<std::string> m_kept;
    bool m_keptReports = false;
};

}  // namespace lw
