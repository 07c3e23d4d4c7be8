// The server's bytes, cut into receives of sizes the input chooses, through the line framer
// and the dispatcher with every filter and logging on.
//
// Input: byte 0 holds in bits 0-2 the count n of size bytes that follow and in bit 3 the
// unit of the sizes (set: 4096 bytes, so that receives cross the framer's 64 KiB cap; clear:
// one byte). Size byte b means b + 1 units; the sizes are used in turn. With n = 0 all bytes
// arrive in one receive. The rest of the input is what the server sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t kCap = lw::LineFramer::kMaxTailBytes;

// A character below 32 would end or break a line of the list or of AW.dat.
bool holdsControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Every entry, output line or information line, must be one clean line. Entries are only
// counted, so a run with a million lines stays small.
class CheckingList final : public lw::OutputList {
  public:
    void addEntry(std::string_view line) override {
        LW_FUZZ_CHECK(!holdsControl(line), "control character in a list entry");
        ++m_count;
    }
    std::size_t entryCount() const override { return m_count; }
    // Like the window's list: there is nothing to select beyond the last entry.
    void selectEntry(std::size_t index) override {
        if (index >= m_count) {
            throw std::out_of_range("selectEntry beyond the last entry");
        }
    }

  private:
    std::size_t m_count = 0;
};

class CheckingDisplay final : public lw::ReceiveDisplay {
  public:
    void setRawText(std::string_view) override {}
    void setInfoText(std::string_view text) override {
        LW_FUZZ_CHECK(!holdsControl(text), "control character in the info line");
    }
    void applyWindowAction(lw::WindowAction) override {}
};

// What reaches AW.dat: checked only. The program's log writer needs Qt, which this build does
// without; it is tested on its own in tests/core.
lw::LogAppendResult checkedAppend(const std::string&, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        LW_FUZZ_CHECK(!holdsControl(line), "control character in a line of AW.dat");
    }
    return {};
}

class Run {
  public:
    explicit Run(std::string_view payload)
        : m_payload(payload),
          m_output(m_state, m_list, "AW.dat", checkedAppend),
          m_dispatcher(m_state, m_output, m_list, m_display, m_clock) {
        lw::InitGlobals(m_state, "/nonexistent");
        m_state.SaveFlag = 1;
        m_state.ZveiFilter = 1;
        m_state.FmsFilter = 1;
        m_state.PocsagFilter = 1;
        m_state.RemoteControlId = "65421234";
    }

    void receive(std::size_t size) {
        m_framer.feed(m_payload.substr(m_fed, size));
        m_fed += size;
        checkFraming();
        dispatch();
    }

  private:
    // Lines complete since the last dispatch are the next bytes of the payload, each ending
    // at its first LF (alone or after a CR) or cut at the cap; the tail holds no LF and stays
    // within the cap.
    void checkFraming() {
        std::size_t at = m_taken;
        for (const std::string& line : m_framer.lines()) {
            LW_FUZZ_CHECK(m_payload.substr(at, line.size()) == line, "line differs from bytes fed");
            const std::size_t lf = line.find('\n');
            if (lf == std::string::npos) {
                LW_FUZZ_CHECK(line.size() == kCap, "line without line end shorter than the cap");
            } else {
                LW_FUZZ_CHECK(lf + 1 == line.size(), "LF inside a line");
                LW_FUZZ_CHECK(line.size() <= kCap + 1, "line longer than the cap");
            }
            at += line.size();
        }
        LW_FUZZ_CHECK(m_taken + m_framer.pendingBytes() == m_fed, "bytes fed != taken + pending");
        LW_FUZZ_CHECK(m_fed - at <= kCap, "incomplete tail beyond the cap");
        // A LF in the tail would be a line end nobody hands out. The search resumes where it
        // stopped.
        const std::size_t from = std::max(at, m_tailChecked);
        const std::size_t lf = m_payload.substr(0, m_fed).find('\n', from);
        LW_FUZZ_CHECK(lf == std::string_view::npos, "line end left in the tail");
        m_tailChecked = m_fed;
        m_batchEnd = at;
    }

    // Every output line, list entry and info line is checked for control characters as it
    // goes out, by the list, the display and the log writer.
    void dispatch() {
        try {
            m_dispatcher.dispatchPending(m_framer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dispatchPending: %s\n", e.what());
            LW_FUZZ_CHECK(false, "dispatchPending threw");
        }
        LW_FUZZ_CHECK(!m_framer.hasLine(), "complete line left after dispatch");
        m_taken = m_batchEnd;
        LW_FUZZ_CHECK(m_taken + m_framer.pendingBytes() == m_fed, "bytes lost in dispatch");
    }

    std::string_view m_payload;
    std::size_t m_fed = 0;
    std::size_t m_taken = 0;
    std::size_t m_batchEnd = 0;
    std::size_t m_tailChecked = 0;

    lw::ProgramState m_state;
    CheckingList m_list;
    CheckingDisplay m_display;
    lw::FixedClock m_clock;
    lw::OutputPath m_output;
    lw::LineFramer m_framer;
    lw::MessageDispatcher m_dispatcher;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t sizeCount = std::min<std::size_t>(data[0] & 7u, size - 1);
    const std::size_t unit = (data[0] & 8u) != 0 ? 4096 : 1;
    const std::string_view sizes = input.substr(1, sizeCount);
    const std::string_view payload = input.substr(1 + sizeCount);

    Run run(payload);
    std::size_t done = 0;
    for (std::size_t i = 0; done < payload.size(); ++i) {
        std::size_t chunk = payload.size() - done;
        if (!sizes.empty()) {
            chunk =
                std::min(chunk, (static_cast<unsigned char>(sizes[i % sizes.size()]) + 1u) * unit);
        }
        run.receive(chunk);
        done += chunk;
    }
    return 0;
}
