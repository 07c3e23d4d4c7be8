/*
 * Runs history queries on lane threads and brings the answers back to the event thread. Each lane
 * has a queue under a mutex and one thread, which makes its own source and then takes jobs in
 * order until told to stop. A job runs its query and queues a call that first checks whether the
 * reader still lives. Statistics runs also compare a shared run number, by which a newer request
 * ends an older one. A thread still busy when its lane goes is handed to a list that the program's
 * end waits for.
 */
#include "ui/history_reader.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace lw {

namespace {

using Job = std::function<void(HistorySource&)>;

// What a lane's thread shares with its owner, which may go first.
struct LaneState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stop = false;
    // When set, at most one job waits; one already running is not affected.
    bool latestOnly = false;
};

class LaneThread final : public QThread {
  public:
    LaneThread(std::shared_ptr<LaneState> state, HistoryReader::SourceMaker makeSource)
        : m_state(std::move(state)), m_makeSource(std::move(makeSource)) {}

  protected:
    void run() override {
        // The connection belongs to this thread: made and closed here.
        const std::unique_ptr<HistorySource> source = m_makeSource();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_state->mutex);
                // The condition is tested before sleeping, so a job posted before the thread got
                // here is not missed.
                m_state->wake.wait(lock,
                                   [this] { return m_state->stop || !m_state->jobs.empty(); });
                // Stop is tested first, so it wins over jobs still waiting.
                if (m_state->stop) {
                    return;
                }
                job = std::move(m_state->jobs.front());
                m_state->jobs.pop_front();
            }
            // The lock is released by now, so posting a job never waits for a query.
            job(*source);
        }
    }

  private:
    std::shared_ptr<LaneState> m_state;
    HistoryReader::SourceMaker m_makeSource;
};

// Calls `call` on the event thread while `alive` is.
void onEventThread(std::weak_ptr<int> alive, std::function<void()> call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = std::move(alive), call = std::move(call)] {
            // Tested when the call runs, not when it is queued, since the reader may go in
            // between.
            if (alive.lock()) {
                call();
            }
        },
        Qt::QueuedConnection);
}

// Threads still running that the end of the program waits for; touched on the event thread
// only.
std::vector<QThread*>& leftovers() {
    static std::vector<QThread*> threads;
    return threads;
}

void waitForLeftovers() {
    for (QThread* thread : leftovers()) {
        // The finished handlers are queued to the event thread, which is blocked here, so none can
        // erase from the list during the loop.
        thread->wait();
    }
    leftovers().clear();
}

}  // namespace

void finishBeforeExit(QThread* thread) {
    // The static's initialiser runs once, so the routine is registered with the first thread only.
    // Qt calls it while the application object is being destroyed.
    static const bool registered = [] {
        qAddPostRoutine(waitForLeftovers);
        return true;
    }();
    (void)registered;
    leftovers().push_back(thread);
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        std::erase(leftovers(), thread);
        thread->deleteLater();
    });
    if (thread->isFinished()) {  // ended before the connection was made
        // If the thread ends between the connect and this test, both paths run. Erasing a missing
        // entry and a second deleteLater() do no harm.
        std::erase(leftovers(), thread);
        thread->deleteLater();
    }
}

// One queue with one thread: jobs of a lane run one after another, those of different lanes side
// by side.
class HistoryReader::Lane {
  public:
    Lane(const SourceMaker& makeSource, bool latestOnly)
        : m_state(std::make_shared<LaneState>()),
          m_thread(std::make_unique<LaneThread>(m_state, makeSource)) {
        m_state->latestOnly = latestOnly;
        m_thread->start();
    }
    ~Lane() {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
            m_state->jobs.clear();
        }
        m_state->wake.notify_all();
        // A query under way on a large store may take a second: the thread is left to end
        // after it and deletes itself then, so that closing the window never waits for it.
        if (!m_thread->wait(0)) {
            finishBeforeExit(m_thread.release());
        }
    }
    void dropQueued() {
        std::lock_guard lock(m_state->mutex);
        m_state->jobs.clear();
    }
    void post(Job job) {
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->latestOnly) {
                // With A running, B waiting and C posted, B is dropped and C runs after A.
                m_state->jobs.clear();
            }
            m_state->jobs.push_back(std::move(job));
        }
        m_state->wake.notify_one();
    }

  private:
    std::shared_ptr<LaneState> m_state;
    std::unique_ptr<LaneThread> m_thread;
};

// Waiting pages are all kept, while a new count or statistics request replaces the one waiting.
HistoryReader::HistoryReader(SourceMaker makeSource)
    : m_makeSource(std::move(makeSource)),
      m_pages(std::make_unique<Lane>(m_makeSource, false)),
      m_counts(std::make_unique<Lane>(m_makeSource, true)),
      m_statistics(std::make_unique<Lane>(m_makeSource, true)) {}

HistoryReader::~HistoryReader() {
    // Makes a statistics run stop before its next page instead of reading on to the last match.
    ++*m_statisticsRun;
}

void HistoryReader::page(const HistoryFilter& filter, const HistoryPageRequest& request,
                         PageDone done) {
    m_pages->post([alive = std::weak_ptr<int>(m_alive), filter, request,
                   done = std::move(done)](HistorySource& query) mutable {
        // std::function needs a callable that can be copied; the shared pointer lets the rows
        // travel without being copied along.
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
    // This request's number: the run is current only while the shared counter still equals it.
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
            // The counter is held by shared pointer, so this test works even after the reader is
            // gone.
            if (*current != run) {
                return;
            }
            Result<std::vector<HistoryAlarm>> page = query.page(filter, request);
            if (!page) {
                onEventThread(alive, [done, error = page.error(), current, run] {
                    // Tested again on delivery, as a newer request may have come after this call
                    // was queued.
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
            // A short page is the last. 5000 matches come as 2000, 2000 and 1000; exactly 4000
            // need a third, empty page to show the end.
            if (page->size() < kPage) {
                break;
            }
            // The next page goes on from this row. The page is full here, so back() is valid.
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
        // A failed count is delivered as well, inside the result.
        const Result<std::uint64_t> result = query.count(filter);
        onEventThread(alive, [done = std::move(done), result] { done(result); });
    });
}

}  // namespace lw
