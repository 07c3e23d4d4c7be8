#pragma once
// Reads the history: a read-only connection of its own, which sees a consistent state while
// the writer goes on writing (WAL).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

#include "store/history_alarm.h"

class QSqlError;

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
    bool before = false;              // the rows before `key` in the order, not after it
    std::size_t count = 200;
};

class HistoryQuery {
  public:
    // `folder` of verlauf.db.
    explicit HistoryQuery(std::string folder);
    ~HistoryQuery();
    HistoryQuery(const HistoryQuery&) = delete;
    HistoryQuery& operator=(const HistoryQuery&) = delete;

    // Fails (German) when the store cannot be read.
    Result<> open();

    // The matches, oldest first. Fails when the pattern fits no kind or the store cannot be
    // read.
    Result<std::vector<HistoryAlarm>> find(const HistoryFilter& filter);

    // One page, in the request's order (also for `before`). Fails as find does.
    Result<std::vector<HistoryAlarm>> page(const HistoryFilter& filter,
                                           const HistoryPageRequest& request);

    // How many rows match (`max` ignored). May take seconds on a large store: call it away
    // from the event thread.
    Result<std::uint64_t> count(const HistoryFilter& filter);

  private:
    Result<> ensureOpen();
    Result<std::vector<std::int64_t>> keys(const HistoryFilter& filter, HistoryOrder order,
                                           std::optional<std::int64_t> key, bool before,
                                           std::optional<std::size_t> limit);
    Result<std::vector<HistoryAlarm>> rows(const std::vector<std::int64_t>& keys);
    std::string readFailure(const QSqlError& error) const;

    std::string m_path;
    std::string m_connection;
    bool m_open = false;
};

}  // namespace lw
