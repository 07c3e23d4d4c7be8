/*
 * Runs history queries on three lanes and hands their answers to callbacks through onEventThread.
 * Pages queue up in turn, while the count and statistics lanes keep the latest request only. Each
 * answer carries a weak pointer to m_alive, which expires with the reader. Statistics also carry a
 * run number, compared with the shared m_statisticsRun, so that an outdated run stops between
 * pages.
 */
#include "ui/history_reader.h"

#include <vector>

namespace lw {

class HistoryReader::Lane : public HistoryLane {
  public:
    Lane(const SourceMaker& makeSource, bool latestOnly)
        : HistoryLane(makeSource, Options{latestOnly, 0}) {}
};

HistoryReader::HistoryReader(SourceMaker makeSource)
    : m_makeSource(std::move(makeSource)),
      m_pages(std::make_unique<Lane>(m_makeSource, false)),
      m_counts(std::make_unique<Lane>(m_makeSource, true)),
      m_statistics(std::make_unique<Lane>(m_makeSource, true)) {}

HistoryReader::~HistoryReader() {
    // A statistics run under way sees the changed number at its next check and reads no further
    // page. The counter is shared, so the lane may still read it once the reader is gone.
    ++*m_statisticsRun;
}

void HistoryReader::page(const HistoryFilter& filter, const HistoryPageRequest& request,
                         PageDone done) {
    m_pages->post([alive = std::weak_ptr<int>(m_alive), filter, request,
                   done = std::move(done)](HistorySource& query) mutable {
        // Shared, so that passing the closure on copies a pointer and not a page of rows.
        auto result =
            std::make_shared<Result<std::vector<HistoryAlarm>>>(query.page(filter, request));
        onEventThread(alive, [done = std::move(done), result] { done(std::move(*result)); });
    });
}

void HistoryReader::dropQueuedPages() {
    m_pages->dropQueued();
}

void HistoryReader::statistics(const HistoryFilter& filter, StatisticsProgress progress,
                               StatisticsDone done) {
    const std::uint64_t run = ++*m_statisticsRun;
    m_statistics->post([alive = std::weak_ptr<int>(m_alive), current = m_statisticsRun, run, filter,
                        progress = std::move(progress),
                        done = std::move(done)](HistorySource& query) mutable {
        // Pages of the matches oldest first, so that each vehicle's statuses come in turn;
        // memory holds one page, however many match.
        constexpr std::size_t kPage = 2000;
        AlarmStatistics statistics;
        HistoryPageRequest request;
        request.order = HistoryOrder::OldestFirst;
        request.count = kPage;
        std::uint64_t seen = 0;
        for (;;) {
            if (*current != run) {
                return;
            }
            Result<std::vector<HistoryAlarm>> page = query.page(filter, request);
            if (!page) {
                // The number is compared again on the event thread, since a newer request may have
                // come in while this call was queued.
                onEventThread(alive, [done, error = page.error(), current, run] {
                    if (*current == run) {
                        done(fail(error));
                    }
                });
                return;
            }
            for (const HistoryAlarm& alarm : *page) {
                statistics.add(alarm);
            }
            seen += page->size();
            // A short page is the last one. 4500 matches come as 2000, 2000 and 500, with progress
            // at 2000 and 4000 and then done; exactly 4000 matches take a third, empty page to
            // find the end.
            if (page->size() < kPage) {
                break;
            }
            // The next page continues from the last row read; a full page is never empty, so
            // back() is valid here.
            request.key = page->back().rowid;
            request.keyId = page->back().id;
            onEventThread(alive, [progress, seen, current, run] {
                if (*current == run) {
                    progress(seen);
                }
            });
        }
        auto result = std::make_shared<AlarmStatistics>(std::move(statistics));
        onEventThread(alive, [done, result, current, run] {
            if (*current == run) {
                done(std::move(*result));
            }
        });
    });
}

void HistoryReader::count(const HistoryFilter& filter, CountDone done) {
    m_counts->post([alive = std::weak_ptr<int>(m_alive), filter,
                    done = std::move(done)](HistorySource& query) mutable {
        const Result<std::uint64_t> result = query.count(filter);
        onEventThread(alive, [done = std::move(done), result] { done(result); });
    });
}

}  // namespace lw
