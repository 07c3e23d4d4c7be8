#pragma once
// What a history is asked: the filter of the window and of leitwerk --verlauf, and pages and
// counts of its matches, from the local store or from the central one alike.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/history_alarm.h"

namespace lw {

struct HistoryFilter {
    std::optional<std::int64_t> fromMs;  // UTC ms, inclusive
    std::optional<std::int64_t> toMs;    // UTC ms, inclusive
    std::optional<AlarmKind> kind;
    // As a key of the name files: '?' one character, a final '*' the rest; FMS letters in
    // either case; POCSAG with the sub-address letter (eight characters) or without it (any).
    std::string codePattern;
    std::string words;  // every word must occur in text, name or code, any case and accent
    // A part of the name, any case (letters beyond ASCII in one case throughout).
    std::string name;
    std::optional<std::size_t> max;  // only the newest N of the matches; pages ignore it
};

enum class HistoryOrder { NewestFirst, OldestFirst };

// A page of the matches in `order`: the `count` that follow the row with key `after` (or, with
// `before`, the ones that precede it), or the first `count` without a key. Keyset paging: each
// page costs the same at the end of ten million rows as at the start.
struct HistoryPageRequest {
    HistoryOrder order = HistoryOrder::NewestFirst;
    std::optional<std::int64_t> key;  // a row's rowid; none: from the start of the order
    // The alarm id of that row: the central history's rows share times (several stations), so
    // its key is the time (its rows' rowid) and the id.
    std::string keyId;
    bool before = false;  // the rows before `key` in the order, not after it
    std::size_t count = 200;
};

// A history to page through. Each one belongs to the thread that made it.
class HistorySource {
  public:
    virtual ~HistorySource() = default;
    // One page, in the request's order (also for `before`). Fails (German) when the pattern
    // fits no kind or the history cannot be read.
    virtual Result<std::vector<HistoryAlarm>> page(const HistoryFilter& filter,
                                                   const HistoryPageRequest& request) = 0;
    // How many rows match (`max` ignored). May take seconds on a large history.
    virtual Result<std::uint64_t> count(const HistoryFilter& filter) = 0;
};

}  // namespace lw
