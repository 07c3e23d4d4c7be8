/*
 * Carries work from the event thread to one worker thread and results back. post() puts jobs in a
 * queue under a mutex, and the worker takes them from the front and runs them on a source it made
 * itself. Lane and worker share the queue's ownership, so a worker that outlives its lane still
 * has a valid state. Such workers are kept in a list until they finish or the program ends.
 */
#include "store/history_lane.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace lw {

struct HistoryLane::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stop = false;
    Options options;
};

namespace {

class LaneThread final : public QThread {
  public:
    LaneThread(std::shared_ptr<HistoryLane::State> state, HistoryLane::SourceMaker makeSource)
        : m_state(std::move(state)), m_makeSource(std::move(makeSource)) {}

  protected:
    void run() override {
        // The connection belongs to this thread: made and closed here.
        const std::unique_ptr<HistorySource> source = m_makeSource();
        for (;;) {
            HistoryLane::Job job;
            {
                std::unique_lock lock(m_state->mutex);
                // The condition also catches a job or stop that came before this wait, as while
                // the source was still being made.
                m_state->wake.wait(lock,
                                   [this] { return m_state->stop || !m_state->jobs.empty(); });
                if (m_state->stop) {
                    return;
                }
                job = std::move(m_state->jobs.front());
                m_state->jobs.pop_front();
            }
            // Runs without the lock, so that post() and the destructor never wait for a query.
            job(*source);
        }
    }

  private:
    std::shared_ptr<HistoryLane::State> m_state;
    HistoryLane::SourceMaker m_makeSource;
};

// Threads still running that the end of the program waits for; touched on the event thread
// only.
std::vector<QThread*>& leftovers() {
    static std::vector<QThread*> threads;
    return threads;
}

void waitForLeftovers() {
    // wait() delivers no events, so the queued finished handler cannot change the list during the
    // loop.
    for (QThread* thread : leftovers()) {
        thread->wait();
    }
    leftovers().clear();
}

}  // namespace

void onEventThread(std::weak_ptr<int> alive, std::function<void()> call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = std::move(alive), call = std::move(call)] {
            // Tested when the call runs, not when it is queued: the owner may go in between.
            if (alive.lock()) {
                call();
            }
        },
        Qt::QueuedConnection);
}

void finishBeforeExit(QThread* thread) {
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
        std::erase(leftovers(), thread);
        thread->deleteLater();
    }
}

HistoryLane::HistoryLane(SourceMaker makeSource, Options options)
    : m_state(std::make_shared<State>()),
      m_thread(std::make_unique<LaneThread>(m_state, std::move(makeSource))) {
    m_state->options = options;
    m_thread->start();
}

HistoryLane::~HistoryLane() {
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the mutex, or the worker could test the condition, miss the notification and
        // sleep on.
        m_state->stop = true;
        m_state->jobs.clear();
    }
    m_state->wake.notify_all();
    // Only asks whether the thread has ended; destroying a running QThread would abort the
    // program.
    if (!m_thread->wait(0)) {
        finishBeforeExit(m_thread.release());
    }
}

bool HistoryLane::post(Job job) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->options.latestOnly) {
            m_state->jobs.clear();
        }
        const std::size_t bound = m_state->options.mostWaiting;
        // The job under way is no longer counted: with mostWaiting 2, one runs, two wait and the
        // next is refused.
        if (bound > 0 && m_state->jobs.size() >= bound) {
            return false;
        }
        m_state->jobs.push_back(std::move(job));
    }
    m_state->wake.notify_one();
    return true;
}

void HistoryLane::dropQueued() {
    std::lock_guard lock(m_state->mutex);
    m_state->jobs.clear();
}

}  // namespace lw
