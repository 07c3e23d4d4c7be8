/*
 * Reads back the event log of leitwerk-chaos and searches it. Each call of readChaosEvents()
 * parses the file from its start into a new vector, and the search functions work on that vector,
 * so a test that waits for an event has to read again.
 */
#include "chaos_log.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "sim_script.h"

namespace lw::e2e {

namespace {

// Cuts the next blank-separated field off the front of rest.
std::string_view takeField(std::string_view& rest) {
    // Without a blank the whole rest is the field and rest becomes empty, so later calls give
    // empty fields.
    const auto blank = rest.find(' ');
    const std::string_view field = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    return field;
}

// The text comes last because it may hold blanks itself: "1500 sent 1 1200 300:x 1" gives micros
// 1500, connection 1, firstByteMicros 1200 and text "300:x 1".
std::optional<ChaosEvent> parseEvent(std::string_view line) {
    ChaosEvent event;
    const std::string micros(takeField(line));
    event.kind = std::string(takeField(line));
    const std::string connection(takeField(line));
    if (micros.empty() || event.kind.empty() || connection.empty()) {
        return std::nullopt;
    }
    event.micros = std::stoll(micros);
    event.connection = connection == "-" ? 0 : std::stoull(connection);
    if (event.kind == "sent" || event.kind == "early") {
        event.firstByteMicros = std::stoll(std::string(takeField(line)));
    }
    event.text = sim::decodeEscapes(line).value_or(std::string(line));
    return event;
}

}  // namespace

std::vector<ChaosEvent> readChaosEvents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<ChaosEvent> events;
    std::size_t start = 0;
    // Only pieces closed by LF are parsed. A file that cannot be opened reads as empty and gives
    // no events.
    for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1) {
        if (auto event = parseEvent(std::string_view(bytes).substr(start, lf - start))) {
            events.push_back(std::move(*event));
        }
    }
    return events;
}

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<ChaosEvent> firstEvent(const std::vector<ChaosEvent>& events, std::string_view kind,
                                     std::int64_t fromMicros,
                                     std::optional<std::string_view> text) {
    // The first match in file order counts, and it is returned as a copy, so it outlives a
    // temporary vector.
    const auto it = std::find_if(events.begin(), events.end(), [&](const ChaosEvent& e) {
        return e.micros >= fromMicros && e.kind == kind && (!text || e.text == *text);
    });
    return it == events.end() ? std::nullopt : std::optional<ChaosEvent>(*it);
}

std::size_t countEvents(const std::vector<ChaosEvent>& events, std::string_view kind) {
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [&](const ChaosEvent& e) { return e.kind == kind; }));
}

}  // namespace lw::e2e
