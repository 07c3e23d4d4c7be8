#pragma once
// How soon after an outage ends the client must be seen trying again, at the timer divisor of
// the end-to-end tests. An unattended client waits 2, 4, 8, 16, 30, then 60 s between failed
// attempts (divided by the divisor), and each attempt takes four 50 ms steps; after an outage
// of a given length it waits at most the delay it has reached by then, plus one attempt.
#include <algorithm>
#include <chrono>

namespace lw::e2e {

// Room for the timers of a loaded machine.
inline constexpr std::chrono::milliseconds kReconnectSlack{1500};

constexpr std::chrono::milliseconds retryDelayAtDivisor(int failedAttempts, int divisor) {
    constexpr int kSeconds[] = {2, 4, 8, 16, 30, 60};
    const int i = std::clamp(failedAttempts, 0, 5);
    return std::chrono::milliseconds(kSeconds[i] * 1000 / divisor);
}

// The longest the client may take, from the end of an outage of length outage that began with
// the loss of its connection, until its next connect reaches the server.
constexpr std::chrono::milliseconds reconnectBound(std::chrono::milliseconds outage, int divisor) {
    constexpr std::chrono::milliseconds kAttempt{200};
    std::chrono::milliseconds t{0};
    int failed = 0;
    // Attempts that start before the end fail; the one after waits the delay reached.
    while (t + retryDelayAtDivisor(failed, divisor) < outage) {
        t += retryDelayAtDivisor(failed, divisor) + kAttempt;
        ++failed;
    }
    return retryDelayAtDivisor(failed, divisor) + kAttempt + kReconnectSlack;
}

}  // namespace lw::e2e
