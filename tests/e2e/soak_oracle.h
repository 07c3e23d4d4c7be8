#pragma once
// What a soak run must show, judged from leitwerk-chaos's event log and AW.dat:
//  - every alarm the server sent on a connection the client had logged in on (from a short
//    grace after the login answer on; or in front of the greeting of a connection that then
//    logged in) stands in AW.dat exactly once, in the order sent; other alarms may be missing
//    but are never doubled or out of order;
//  - after each outage the server caused, the client is logged in again within the bound its
//    retry delays allow (or never lost its connection).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "chaos_log.h"
#include "log_lines.h"

namespace lw::e2e {

struct OutageFigures {
    std::size_t count = 0;
    std::size_t lostConnection = 0;  // checked outages after which the client had to log in anew
    std::int64_t longestBackMs = 0;  // from the outage's end to the next login
};

struct SoakReport {
    double seconds = 0;
    std::size_t phases = 0;
    std::size_t connections = 0;
    std::size_t logins = 0;  // connections with an accepted login
    std::size_t closedByClient = 0;
    std::map<std::string, OutageFigures> outages;
    std::size_t alarmsSent = 0;  // complete lines on a connection, in front of greetings too
    std::size_t sentEarly = 0;
    std::size_t dropped = 0;  // no logged-in connection to send them on
    std::size_t counted = 0;
    std::size_t countedFound = 0;
    std::size_t uncountedShown = 0;
    std::vector<std::string> problems;

    std::string text() const;
};

// The login answer has to be followed by one step of the client before the connection is
// its; alarms sent within this time after it are not demanded.
inline constexpr std::int64_t kLoginGraceMicros = 100'000;

SoakReport checkSoak(const std::vector<ChaosEvent>& events, const LogFile& aw, int timerDivisor);

}  // namespace lw::e2e
