#pragma once
// Reads the history: a read-only connection of its own, which sees a consistent state while
// the writer goes on writing (WAL).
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
    std::optional<std::size_t> max;  // only the newest N of the matches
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

  private:
    std::string m_path;
    std::string m_connection;
    bool m_open = false;
};

}  // namespace lw
