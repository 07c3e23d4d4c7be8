#pragma once
// How long an unattended client waits before its next connect attempt: soon after the first
// failure, since every second without a connection can lose an alarm, then less often, so that
// a server that is down for hours is not hammered.
namespace lw {

// Seconds before the attempt that follows `failedAttempts` failures in a row: 2, 4, 8, 16, 30,
// 60, and 60 from then on.
constexpr int retryDelaySeconds(int failedAttempts) {
    constexpr int kDelays[] = {2, 4, 8, 16, 30, 60};
    constexpr int kLast = static_cast<int>(sizeof kDelays / sizeof kDelays[0]) - 1;
    return kDelays[failedAttempts < 0 ? 0 : failedAttempts > kLast ? kLast : failedAttempts];
}

}  // namespace lw
