/*
 * Picks the platform's conversion at compile time; the two calls take their arguments in opposite
 * order.
 */
#include "core/local_time_platform.h"

namespace lw {

std::tm localCalendarTime(std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    return local;
}

}  // namespace lw
