#pragma once
// Reads the history for the web server on a thread of its own: the event thread never waits
// for the store. Each answer comes back on the event thread, never after the lane is gone.
#include <functional>
#include <memory>
#include <vector>

#include "core/result.h"
#include "store/history_source.h"

class QThread;

namespace lw {

class HistoryLane {
  public:
    using SourceMaker = std::function<std::unique_ptr<HistorySource>()>;
    using PageDone = std::function<void(Result<std::vector<HistoryAlarm>>)>;

    // At most this many requests wait; a further one fails at once (the store is busy).
    static constexpr std::size_t kMostWaiting = 64;
    // How long the end waits for a query under way.
    static constexpr int kLongestWaitAtEndMs = 2000;

    // makeSource runs on the lane's thread, which owns the connection.
    explicit HistoryLane(SourceMaker makeSource);
    // Waits briefly for a query under way; a longer one ends by itself afterwards.
    ~HistoryLane();
    HistoryLane(const HistoryLane&) = delete;
    HistoryLane& operator=(const HistoryLane&) = delete;

    // `done` on the event thread.
    void page(const HistoryFilter& filter, const HistoryPageRequest& request, PageDone done);

    // What the lane's thread shares with it.
    struct State;

  private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QThread* m_thread = nullptr;
};

}  // namespace lw
