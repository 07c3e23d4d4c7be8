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
#include <utility>
#include <vector>

#include "alarms/line_framer.h"
#include "alarms/message_dispatcher.h"
#include "core/clock.h"
#include "core/output_path.h"
#include "core/program_state.h"
#include "fuzz_check.h"

namespace {

constexpr std::size_t kCap = lw::LineFramer::kMaxTailBytes;

// Keeps only the lines of the current receive; a run with a million lines stays small.
class MemoryList final : public lw::OutputList {
  public:
    void addEntry(std::string_view line) override {
        m_batch.emplace_back(line);
        ++m_count;
    }
    std::size_t entryCount() const override { return m_count; }
    // Like the window's list: there is nothing to select beyond the last entry.
    void selectEntry(std::size_t index) override {
        if (index >= m_count) {
            throw std::out_of_range("selectEntry beyond the last entry");
        }
    }
    std::vector<std::string> takeBatch() { return std::exchange(m_batch, {}); }

  private:
    std::vector<std::string> m_batch;
    std::size_t m_count = 0;
};

class NullDisplay final : public lw::ReceiveDisplay {
  public:
    void setRawText(std::string_view) override {}
    void setInfoText(std::string_view) override {}
    void applyWindowAction(lw::WindowAction) override {}
};

std::string_view withoutLineEnd(std::string_view line) {
    if (line.ends_with("\r\n")) {
        line.remove_suffix(2);
    }
    return line;
}

// A character that a hexadecimal pair can read as 0: '0', the blank (a pair of two blanks is
// 0) and every other non-digit.
bool readsAsZero(char c) {
    return !((c >= '1' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

// Whether a 0 byte in the output of these lines can stem from the lines' own bytes: a 0 byte
// in them, or a pair that reads as 0 in a hexadecimal text (FMS text from column 35, the
// decoded information lines from column 7). Never the line end.
bool zeroMayAppear(std::string_view lines, const std::vector<std::size_t>& sizes) {
    if (lines.find('\0') != std::string_view::npos) {
        return true;
    }
    for (const std::size_t size : sizes) {
        const std::string_view content = withoutLineEnd(lines.substr(0, size));
        lines.remove_prefix(size);
        std::size_t hexFrom = std::string_view::npos;
        if (content.starts_with("310:")) {
            hexFrom = 34;
        } else if (content.starts_with("111:1:") || content.starts_with("111:2:")) {
            hexFrom = 6;
        }
        if (hexFrom < content.size()) {
            for (const char c : content.substr(hexFrom)) {
                if (readsAsZero(c)) {
                    return true;
                }
            }
        }
    }
    return false;
}

class Run {
  public:
    explicit Run(std::string_view payload)
        : m_payload(payload),
          m_output(m_state, m_list, "/dev/null"),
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
    // at its first CR LF or cut at the cap; the tail holds no line end and stays within the cap.
    void checkFraming() {
        std::size_t at = m_taken;
        m_batchSizes.clear();
        for (const std::string& line : m_framer.lines()) {
            LW_FUZZ_CHECK(m_payload.substr(at, line.size()) == line, "line differs from bytes fed");
            const std::size_t crLf = line.find("\r\n");
            if (crLf == std::string::npos) {
                LW_FUZZ_CHECK(line.size() == kCap, "line without CR LF shorter than the cap");
            } else {
                LW_FUZZ_CHECK(crLf + 2 == line.size(), "CR LF inside a line");
                LW_FUZZ_CHECK(line.size() <= kCap + 1, "line longer than the cap");
            }
            at += line.size();
            m_batchSizes.push_back(line.size());
        }
        LW_FUZZ_CHECK(m_taken + m_framer.pendingBytes() == m_fed, "bytes fed != taken + pending");
        LW_FUZZ_CHECK(m_fed - at <= kCap, "incomplete tail beyond the cap");
        // A CR of the tail followed by LF would be a line end nobody hands out. The search
        // resumes where it stopped; a CR first in the tail pairs only within the tail.
        const std::size_t from = std::max(at, m_tailChecked);
        const std::size_t crLf = m_payload.substr(0, m_fed).find("\r\n", from);
        LW_FUZZ_CHECK(crLf == std::string_view::npos, "line end left in the tail");
        m_tailChecked = m_fed == 0 ? 0 : m_fed - 1;
        m_batchEnd = at;
    }

    void dispatch() {
        const std::string_view batch = m_payload.substr(m_taken, m_batchEnd - m_taken);
        try {
            m_dispatcher.dispatchPending(m_framer);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dispatchPending: %s\n", e.what());
            LW_FUZZ_CHECK(false, "dispatchPending threw");
        }
        LW_FUZZ_CHECK(!m_framer.hasLine(), "complete line left after dispatch");
        m_taken = m_batchEnd;
        LW_FUZZ_CHECK(m_taken + m_framer.pendingBytes() == m_fed, "bytes lost in dispatch");

        const std::vector<std::string> shown = m_list.takeBatch();
        if (!zeroMayAppear(batch, m_batchSizes)) {
            for (const std::string& line : shown) {
                LW_FUZZ_CHECK(line.find('\0') == std::string::npos, "0 byte from nowhere");
            }
        }
    }

    std::string_view m_payload;
    std::size_t m_fed = 0;
    std::size_t m_taken = 0;
    std::size_t m_batchEnd = 0;
    std::size_t m_tailChecked = 0;
    std::vector<std::size_t> m_batchSizes;

    lw::ProgramState m_state;
    MemoryList m_list;
    NullDisplay m_display;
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
