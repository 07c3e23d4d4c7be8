#pragma once
// The calendar fields of a moment in the local time zone. The thread-safe call for this is
// named differently on Windows and on POSIX systems; this is the one place that knows.
#include <ctime>

namespace lw {

std::tm localCalendarTime(std::time_t moment);

}  // namespace lw
