#pragma once
// Reads the history: a read-only connection of its own, which sees a consistent state while
// the writer goes on writing (WAL).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/history_alarm.h"
#include "store/history_source.h"

class QSqlError;

namespace lw {

class HistoryQuery final : public HistorySource {
  public:
    // `folder` of verlauf.db.
    explicit HistoryQuery(std::string folder);
    ~HistoryQuery() override;
    HistoryQuery(const HistoryQuery&) = delete;
    HistoryQuery& operator=(const HistoryQuery&) = delete;

    // Fails (German) when the store cannot be read.
    Result<> open();

    // The matches, oldest first. Fails when the pattern fits no kind or the store cannot be
    // read.
    Result<std::vector<HistoryAlarm>> find(const HistoryFilter& filter);

    // One page, in the request's order (also for `before`). Fails as find does.
    Result<std::vector<HistoryAlarm>> page(const HistoryFilter& filter,
                                           const HistoryPageRequest& request) override;

    // How many rows match (`max` ignored). May take seconds on a large store: call it away
    // from the event thread.
    Result<std::uint64_t> count(const HistoryFilter& filter) override;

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
