#pragma once
// An output list in memory and a display that shows nothing: the dispatcher without widgets.
#include <string>
#include <string_view>
#include <vector>

#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"

namespace lw::bench {

// Lines packed back to back, so that collecting them costs little next to making them.
class MemoryList final : public OutputList {
  public:
    void addEntry(std::string_view line) override {
        m_text.append(line);
        m_ends.push_back(m_text.size());
    }
    std::size_t entryCount() const override { return m_ends.size(); }
    void selectEntry(std::size_t index) override { m_selected = index; }

    std::string_view entry(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_text).substr(begin, m_ends[index] - begin);
    }
    std::size_t selected() const { return m_selected; }
    // Empties the list and keeps its memory for the next round.
    void clear() {
        m_text.clear();
        m_ends.clear();
    }

  private:
    std::string m_text;
    std::vector<std::size_t> m_ends;
    std::size_t m_selected = 0;
};

class NullDisplay final : public ReceiveDisplay {
  public:
    void setRawText(std::string_view) override {}
    void setInfoText(std::string_view) override {}
    void applyWindowAction(WindowAction) override {}
};

// The dispatcher with all filters on, logging off and no disk: the ZVEI line still handed to
// the log once goes nowhere.
struct DispatchRig {
    DispatchRig() {
        InitGlobals(program, ".");
        program.ZveiFilter = program.FmsFilter = program.PocsagFilter = 1;
    }
    ProgramState program;
    MemoryList list;
    OutputPath output{
        program, list, "",
        [](const std::string&, const std::vector<std::string>&) -> LogAppendResult { return {}; }};
    NullDisplay display;
    const FixedClock clock;
    MessageDispatcher dispatcher{program, output, list, display, clock};
    LineFramer framer;
};

}  // namespace lw::bench
