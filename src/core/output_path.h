#pragma once
// The one path by which output lines reach the list and the log file AW.dat.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/log_file.h"
#include "core/program_state.h"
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

// How a line reaches the log: appendLineToFile (lw_log_file), or nothing where no disk is
// wanted. No default: the program's writer needs Qt, and lw_core does without it.
using LogAppend = void (*)(const std::string& path, std::string_view line);

class OutputPath {
  public:
    OutputPath(ProgramState& state, OutputList& list, std::string logPath, LogAppend append)
        : m_state(state), m_list(list), m_logPath(std::move(logPath)), m_append(append) {}

    // Adds OutputLine to the list, selects it and logs it.
    void ShowOutputLine();
    // Logs OutputLine when SaveFlag is 1.
    void AppendToLog();
    // A ZVEI alarm's first line stands in the log whatever SaveFlag holds, and exactly once:
    // with SaveFlag 1 ShowOutputLine has logged it already. Failures here stay silent.
    void logOnceMore() noexcept;

    const std::string& logPath() const { return m_logPath; }

  private:
    ProgramState& m_state;
    OutputList& m_list;
    std::string m_logPath;
    LogAppend m_append;
};

}  // namespace lw
