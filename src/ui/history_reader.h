#pragma once
// Reads the history for the window away from the event thread: pages on one thread, counts on
// another (a count over millions of rows must not hold up the next page). Each answer comes
// back on the event thread by a queued call, and never after the reader is gone.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "store/alarm_statistics.h"
#include "store/history_lane.h"
#include "store/history_source.h"

class QThread;

namespace lw {

class HistoryReader {
  public:
    using PageDone = std::function<void(Result<std::vector<HistoryAlarm>>)>;
    using CountDone = std::function<void(Result<std::uint64_t>)>;
    using StatisticsDone = std::function<void(Result<AlarmStatistics>)>;
    using StatisticsProgress = std::function<void(std::uint64_t alarmsSoFar)>;

    // Makes the history each lane reads, on the lane's own thread (a connection belongs to
    // the thread that made it).
    using SourceMaker = std::function<std::unique_ptr<HistorySource>()>;

    explicit HistoryReader(SourceMaker makeSource);
    // Does not wait for a query under way: its thread ends by itself after it.
    ~HistoryReader();
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    // In the order asked; `done` on the event thread.
    void page(const HistoryFilter& filter, const HistoryPageRequest& request, PageDone done);
    // Pages asked for and not yet begun are not read (a new search makes them useless).
    void dropQueuedPages();
    // Only the last count asked for is made: one asked before it and not yet begun is dropped.
    void count(const HistoryFilter& filter, CountDone done);
    // The figures of every match, read oldest first page by page on a thread of its own;
    // `progress` after each page, `done` at the end, both on the event thread. A newer request
    // (or the reader's end) stops one under way: neither is called for it then.
    void statistics(const HistoryFilter& filter, StatisticsProgress progress, StatisticsDone done);

    // For a reading of one's own (an export), on any one thread.
    const SourceMaker& sourceMaker() const { return m_makeSource; }

  private:
    class Lane;
    SourceMaker m_makeSource;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<Lane> m_pages;
    std::unique_ptr<Lane> m_counts;
    std::unique_ptr<Lane> m_statistics;
    // Raised by each statistics request and the end: a run under way stops when it changed.
    std::shared_ptr<std::atomic<std::uint64_t>> m_statisticsRun =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace lw
