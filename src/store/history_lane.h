#pragma once
// A thread that reads the history for the event thread, which never waits for the store: jobs
// run in order (or only the newest, for a count or statistics that a new filter makes stale)
// on the thread's own connection. The window and the web server read through lanes of this
// kind.
#include <cstddef>
#include <functional>
#include <memory>

#include "store/history_source.h"

class QThread;

namespace lw {

// A thread left to finish its query (or export) after its owner went: deleted when it ends, and
// waited for at the end of the program, so that no query outlives Qt SQL. Event thread.
void finishBeforeExit(QThread* thread);

// Calls `call` on the event thread while `alive` is.
void onEventThread(std::weak_ptr<int> alive, std::function<void()> call);

struct HistoryLaneOptions {
    bool latestOnly = false;      // a new job drops the ones still waiting
    std::size_t mostWaiting = 0;  // beyond it post() refuses; 0: no bound
};

class HistoryLane {
  public:
    using SourceMaker = std::function<std::unique_ptr<HistorySource>()>;
    using Job = std::function<void(HistorySource&)>;

    using Options = HistoryLaneOptions;

    // makeSource runs on the lane's thread, which owns the connection.
    explicit HistoryLane(SourceMaker makeSource, Options options = {});
    // Drops what waits; a job under way finishes by itself afterwards (finishBeforeExit), so
    // that the owner's end never waits for a query on a large store.
    ~HistoryLane();
    HistoryLane(const HistoryLane&) = delete;
    HistoryLane& operator=(const HistoryLane&) = delete;

    // False when mostWaiting jobs wait already.
    bool post(Job job);
    void dropQueued();

    // What the lane's thread shares with it.
    struct State;

  private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace lw
