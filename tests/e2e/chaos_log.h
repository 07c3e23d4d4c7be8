#pragma once
// The event log of leitwerk-chaos, read back (format in tools/chaos_events.h).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::e2e {

struct ChaosEvent {
    std::int64_t micros = 0;       // CLOCK_MONOTONIC, like std::chrono::steady_clock
    std::string kind;              // accept, recv, greeting, login, sent, early, close, mark, ...
    std::uint64_t connection = 0;  // 0: none
    std::string text;              // decoded; for sent and early the line without CR LF
    std::int64_t firstByteMicros = 0;  // sent and early: when the line's first byte went out
};

// The events written so far; a line still being written is left out.
std::vector<ChaosEvent> readChaosEvents(const std::filesystem::path& path);

// steady_clock now, in the log's microseconds.
std::int64_t nowMicros();

// The first event of kind (and text, when given) at or after fromMicros.
std::optional<ChaosEvent> firstEvent(const std::vector<ChaosEvent>& events, std::string_view kind,
                                     std::int64_t fromMicros = 0,
                                     std::optional<std::string_view> text = std::nullopt);

std::size_t countEvents(const std::vector<ChaosEvent>& events, std::string_view kind);

}  // namespace lw::e2e
