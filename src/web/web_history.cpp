/*
 * Queues a history query on the lane and hands its result back to the event thread through a weak
 * liveness token.
 */
#include "web/web_history.h"

namespace lw {

void WebHistory::page(const HistoryFilter& filter, const HistoryPageRequest& request,
                      PageDone done) {
    const bool taken = m_lane.post(
        [filter, request, done, alive = std::weak_ptr<int>(m_alive)](HistorySource& source) {
            auto result =
                std::make_shared<Result<std::vector<HistoryAlarm>>>(source.page(filter, request));
            onEventThread(alive, [done, result] { done(std::move(*result)); });
        });
    // On refusal `done` runs before page() returns; the lambda holds only a copy, so it is still
    // callable here.
    if (!taken) {
        done(fail(std::string("Der Verlauf ist ausgelastet; bitte gleich noch einmal")));
    }
}

}  // namespace lw
