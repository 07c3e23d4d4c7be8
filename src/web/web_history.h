#pragma once
// The history as the web server reads it: pages on a lane of their own, so that the event
// thread never waits for the store, with a bound on what may wait. Each answer comes back on
// the event thread, never after this is gone.
#include <memory>
#include <vector>

#include "core/result.h"
#include "store/history_lane.h"

namespace lw {

class WebHistory {
  public:
    using PageDone = std::function<void(Result<std::vector<HistoryAlarm>>)>;

    // At most this many requests wait; a further one fails at once (the store is busy).
    static constexpr std::size_t kMostWaiting = 64;

    explicit WebHistory(HistoryLane::SourceMaker makeSource)
        : m_lane(std::move(makeSource), HistoryLane::Options{false, kMostWaiting}) {}

    // `done` on the event thread.
    void page(const HistoryFilter& filter, const HistoryPageRequest& request, PageDone done);

  private:
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    HistoryLane m_lane;
};

}  // namespace lw
