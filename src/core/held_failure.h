#pragma once
// A failure that must not cut a path short: connection handling, for one, has to finish
// switching timers and buttons even when a line could not be logged. The first failure is
// kept and raised once the handler that ran the path has ended.
#include <exception>
#include <utility>

namespace lw {

class HeldFailure {
  public:
    // Runs step; when it throws, the first such failure is kept and the caller goes on.
    template <class Step>
    void run(Step&& step) noexcept {
        try {
            std::forward<Step>(step)();
        } catch (...) {
            if (!m_first) {
                m_first = std::current_exception();
            }
        }
    }

    bool holds() const { return static_cast<bool>(m_first); }

    // Raises the kept failure, if any, and forgets it.
    void raise() {
        if (m_first) {
            std::rethrow_exception(std::exchange(m_first, nullptr));
        }
    }

    // Hands the kept failure over and forgets it; null when there is none.
    std::exception_ptr take() { return std::exchange(m_first, nullptr); }

  private:
    std::exception_ptr m_first;
};

}  // namespace lw
