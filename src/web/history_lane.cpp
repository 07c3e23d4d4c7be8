/*
 * Runs history queries one after another on a thread of their own and hands each result back to
 * the event thread. page() queues a job under the mutex, the thread's loop takes it out and runs
 * it against its source, and the answer travels as a queued call on the application object. Lane
 * and thread each hold State through a shared_ptr, so a thread still busy when the lane goes keeps
 * what it needs.
 */
#include "web/history_lane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace lw {

struct HistoryLane::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void(HistorySource&)>> jobs;
    bool stop = false;
};

namespace {

class LaneThread final : public QThread {
  public:
    LaneThread(std::shared_ptr<HistoryLane::State> state, HistoryLane::SourceMaker make)
        : m_state(std::move(state)), m_make(std::move(make)) {}

  protected:
    void run() override {
        // Made here and not in the constructor, so that the source is created, used and destroyed
        // on this one thread.
        const std::unique_ptr<HistorySource> source = m_make();
        for (;;) {
            std::function<void(HistorySource&)> job;
            {
                std::unique_lock lock(m_state->mutex);
                m_state->wake.wait(lock,
                                   [this] { return m_state->stop || !m_state->jobs.empty(); });
                if (m_state->stop) {
                    return;
                }
                // The lock ends with this block, before the job runs: page() can go on queueing
                // during a long query.
                job = std::move(m_state->jobs.front());
                m_state->jobs.pop_front();
            }
            job(*source);
        }
    }

  private:
    std::shared_ptr<HistoryLane::State> m_state;
    HistoryLane::SourceMaker m_make;
};

}  // namespace

HistoryLane::HistoryLane(SourceMaker makeSource) : m_state(std::make_shared<State>()) {
    auto* thread = new LaneThread(m_state, std::move(makeSource));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    m_thread = thread;
}

HistoryLane::~HistoryLane() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
        m_state->jobs.clear();
    }
    m_state->wake.notify_all();
    // A query under way ends in moments; one on a stuck disk is left to end by itself.
    m_thread->wait(QDeadlineTimer(kLongestWaitAtEndMs));
}

void HistoryLane::page(const HistoryFilter& filter, const HistoryPageRequest& request,
                       PageDone done) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->jobs.size() >= kMostWaiting) {
            done(fail(std::string("Der Verlauf ist ausgelastet; bitte gleich noch einmal")));
            return;
        }
        // `alive` expires with the lane and is tested on the event thread, so a late answer is
        // discarded there. The result sits in a shared_ptr because the queued lambda is not
        // mutable and could not move a captured value out.
        m_state->jobs.push_back([filter, request, done = std::move(done),
                                 alive = std::weak_ptr<int>(m_alive)](HistorySource& source) {
            auto result =
                std::make_shared<Result<std::vector<HistoryAlarm>>>(source.page(filter, request));
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, done, result] {
                    if (alive.lock()) {
                        done(std::move(*result));
                    }
                },
                Qt::QueuedConnection);
        });
    }
    m_state->wake.notify_one();
}

}  // namespace lw
