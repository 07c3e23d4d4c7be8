/*
 * Formats the local calendar time as texts and reads a separate monotonic clock for durations.
 */
#include "core/clock.h"

#include <chrono>
#include <ctime>

#include "core/local_time_platform.h"

namespace lw {

Stamp SystemClock::now() const {
    // One reading feeds both texts, so they cannot straddle midnight.
    const std::tm local = localCalendarTime(std::time(nullptr));
    char date[16];
    char time[16];
    std::strftime(date, sizeof date, "%d.%m.%Y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return {date, time};
}

std::int64_t SystemClock::steadySeconds() const {
    // The cast truncates: 1999 ms counts as 1 second. The epoch is arbitrary, so only differences
    // mean anything.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SystemClock::steadyMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace lw
