/*
 * Judges a finished soak run by comparing the server's event log with the alarm lines the client
 * wrote. checkSoak takes the totals in one pass, reduces the events to login, close and reset
 * times per connection, and hands these to one check for the alarms and one for the comebacks
 * after outages. Both write into the same SoakReport, figures into its counters and failures as
 * text into its problems, so an empty problem list means a passed run. The events must be in time
 * order: the first and last serve as start and end of the run.
 */
#include "soak_oracle.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "reconnect_bound.h"
#include "soak_plan.h"

namespace lw::e2e {

namespace {

// A stray line in AW.dat can hold up the matching for good, and then each demanded alarm after it
// is a problem; the cap keeps the report readable. Both checks share it, and the counters go on
// past it.
constexpr std::size_t kMaxProblems = 12;
// Lower than the plan's kQuietBeforeReset of 600 ms, so alarms sent before that pause stay
// demanded with 100 ms to spare.
constexpr std::int64_t kQuietBeforeResetMicros = 500'000;

// Points into the caller's event vector, which must outlive it. An alarm that is not counted may
// be missing without being a problem.
struct SentAlarm {
    const ChaosEvent* event;
    bool counted;
};

// All maps are keyed by connection number. closedAt and closedHow are filled together, so a
// connection found in one is also in the other.
struct Connections {
    std::map<std::uint64_t, std::int64_t> loginAt;  // the first accepted login
    std::map<std::uint64_t, std::int64_t> closedAt;
    std::map<std::uint64_t, std::string> closedHow;  // fin, rst, peer, error
    std::map<std::uint64_t, std::int64_t> resetAt;
};

Connections connectionsOf(const std::vector<ChaosEvent>& events) {
    Connections c;
    for (const ChaosEvent& e : events) {
        if (e.kind == "login") {
            // emplace leaves an existing entry alone, so a repeated login on a connection does not
            // move its time.
            c.loginAt.emplace(e.connection, e.micros);
        } else if (e.kind == "close") {
            c.closedAt.emplace(e.connection, e.micros);
            c.closedHow.emplace(e.connection, e.text);
            if (e.text == "rst") {
                c.resetAt.emplace(e.connection, e.micros);
            }
        }
    }
    return c;
}

bool isCounted(const ChaosEvent& e, const Connections& c) {
    const auto login = c.loginAt.find(e.connection);
    if (login == c.loginAt.end()) {
        return false;
    }
    if (e.kind == "early") {
        return true;  // read before the greeting that the login followed
    }
    if (e.firstByteMicros < login->second + kLoginGraceMicros) {
        return false;
    }
    const auto reset = c.resetAt.find(e.connection);
    return reset == c.resetAt.end() || reset->second - e.micros >= kQuietBeforeResetMicros;
}

// Gives the time since the start of the run in seconds: 1234567 microseconds after it become
// "1.235 s".
std::string at(std::int64_t micros, std::int64_t start) {
    std::ostringstream out;
    out.precision(3);
    out << std::fixed << static_cast<double>(micros - start) / 1e6 << " s";
    return out.str();
}

// Walks the sent alarms with one cursor into the output. A match moves the cursor on, a miss
// leaves it. For A, B, C sent and A, C shown, B is missing and C still matches; for A, A, B shown,
// the cursor stays at the second A and the last two lines are left over. This relies on the alarm
// texts differing from each other.
void checkAlarms(const std::vector<ChaosEvent>& events, const Connections& c, const LogFile& aw,
                 std::int64_t start, SoakReport& report) {
    std::vector<SentAlarm> sent;
    for (const ChaosEvent& e : events) {
        if (e.kind == "sent" || e.kind == "early") {
            sent.push_back({&e, isCounted(e, c)});
            report.sentEarly += e.kind == "early" ? 1 : 0;
            report.counted += sent.back().counted ? 1 : 0;
        } else if (e.kind == "dropped") {
            ++report.dropped;
        }
    }
    report.alarmsSent = sent.size();

    const std::vector<std::string> actual = alarmOutput(aw);
    std::size_t pos = 0;
    for (const SentAlarm& alarm : sent) {
        const std::vector<std::string> lines = expectedOutput({alarm.event->text});
        // The length is tested first, so that std::equal does not read past the end of the output.
        const bool here = pos + lines.size() <= actual.size() &&
                          std::equal(lines.begin(), lines.end(), actual.begin() + pos);
        if (here) {
            pos += lines.size();
            report.countedFound += alarm.counted ? 1 : 0;
            // An alarm that was not demanded still uses up its lines when shown; otherwise the
            // alarms after it would not match.
            report.uncountedShown += alarm.counted ? 0 : 1;
        } else if (alarm.counted && report.problems.size() < kMaxProblems) {
            report.problems.push_back(
                "alarm missing or out of order in AW.dat at output line " + std::to_string(pos) +
                ": \"" + alarm.event->text + "\", " + alarm.event->kind + " on connection " +
                std::to_string(alarm.event->connection) + " at " +
                at(alarm.event->firstByteMicros, start) + " (AW.dat has there: \"" +
                (pos < actual.size() ? actual[pos] : std::string("(end)")) + "\")");
        }
    }
    if (pos < actual.size() && report.problems.size() < kMaxProblems) {
        report.problems.push_back(std::to_string(actual.size() - pos) +
                                  " output lines in AW.dat that no alarm sent accounts for "
                                  "(doubled or out of order), the first: \"" +
                                  actual[pos] + "\"");
    }
}

// The client is logged in again within the bound after each outage, or kept its connection.
void checkComebacks(const std::vector<ChaosEvent>& events, const Connections& c, std::int64_t start,
                    int divisor, SoakReport& report) {
    const std::int64_t last = events.empty() ? start : events.back().micros;
    std::int64_t outageStart = 0;
    for (const ChaosEvent& e : events) {
        if (e.kind == "timeout" && report.problems.size() < kMaxProblems) {
            report.problems.push_back("no logged-in connection for " +
                                      std::to_string(kSoakLoginWait.count()) + " s at " +
                                      at(e.micros, start));
        }
        if (e.kind != "mark") {
            continue;
        }
        if (e.text.starts_with("outage ") && !e.text.starts_with("outage-end")) {
            outageStart = e.micros;
            continue;
        }
        if (!e.text.starts_with("outage-end ")) {
            continue;
        }
        const std::string kind = e.text.substr(11);
        OutageFigures& figures = report.outages[kind];
        ++figures.count;
        // The bound follows from the outage's real length between its two marks, not from the
        // planned one.
        const auto bound =
            reconnectBound(std::chrono::milliseconds((e.micros - outageStart) / 1000), divisor);
        const std::int64_t boundMicros = bound.count() * 1000;
        // Such an outage is in the count but is not judged, since the log does not reach far
        // enough.
        if (e.micros + boundMicros > last) {
            continue;  // the run ended before the bound
        }
        // Still on the connection of the last login before the end: nothing was lost.
        std::uint64_t session = 0;
        // Finds the latest login up to the end mark, so a client that came back during the outage
        // is judged by its new connection. Zero stands for no login so far.
        for (const ChaosEvent& l : events) {
            if (l.micros > e.micros) {
                break;
            }
            if (l.kind == "login") {
                session = l.connection;
            }
        }
        // Kept: open at the end, and not lost within the bound unless the server ended it.
        const auto closed = c.closedAt.find(session);
        // A connection closed by "fin" or "rst" soon after the mark still counts as kept, because
        // the next phase may end that way within the bound. One closed before the mark, or by the
        // client within the bound, is lost.
        const bool kept = session != 0 &&
                          (closed == c.closedAt.end() ||
                           (closed->second > e.micros && (closed->second > e.micros + boundMicros ||
                                                          c.closedHow.at(session) == "fin" ||
                                                          c.closedHow.at(session) == "rst")));
        if (kept) {
            continue;
        }
        ++figures.lostConnection;
        const auto login = firstEvent(events, "login", e.micros);
        // The -1 only stands in when there is no login; the test below looks at login first.
        const std::int64_t back = login ? login->micros - e.micros : -1;
        if (login && back <= boundMicros) {
            figures.longestBackMs = std::max(figures.longestBackMs, back / 1000);
        } else if (report.problems.size() < kMaxProblems) {
            report.problems.push_back(
                "no login within " + std::to_string(bound.count()) + " ms after the " + kind +
                " outage ending at " + at(e.micros, start) +
                (login ? " (it came after " + std::to_string(back / 1000) + " ms)" : ""));
        }
    }
}

}  // namespace

SoakReport checkSoak(const std::vector<ChaosEvent>& events, const LogFile& aw, int timerDivisor) {
    SoakReport report;
    // Without events there is no start or end, and front() and back() below need at least one.
    if (events.empty()) {
        report.problems.push_back("the server logged nothing");
        return report;
    }
    const std::int64_t start = events.front().micros;
    report.seconds = static_cast<double>(events.back().micros - start) / 1e6;
    // A set, so that several logins on one connection count once. As it fills during the pass, a
    // close by the client counts only after a login on that connection.
    std::set<std::uint64_t> loggedIn;
    for (const ChaosEvent& e : events) {
        report.connections += e.kind == "accept" ? 1 : 0;
        report.phases += e.kind == "mark" && e.text.starts_with("phase ") ? 1 : 0;
        if (e.kind == "login") {
            loggedIn.insert(e.connection);
        }
        if (e.kind == "close" && e.text == "peer" && loggedIn.contains(e.connection)) {
            ++report.closedByClient;
        }
    }
    report.logins = loggedIn.size();
    const Connections connections = connectionsOf(events);
    checkAlarms(events, connections, aw, start, report);
    checkComebacks(events, connections, start, timerDivisor, report);
    return report;
}

// The one decimal applies to the seconds alone, the other figures being whole numbers. Outages
// come out in alphabetical order of their kind, as the map keeps them.
std::string SoakReport::text() const {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "soak: " << seconds << " s, " << phases << " phases, " << connections
        << " connections, " << logins << " logged in, " << closedByClient
        << " logged-in connections closed by the client\n";
    out << "soak: outages (count; of these ended with the connection lost; longest time from the "
           "end to the next login):";
    for (const auto& [kind, figures] : outages) {
        out << "\n  " << kind << " " << figures.count << "; " << figures.lostConnection << "; "
            << figures.longestBackMs << " ms";
    }
    out << "\nsoak: alarms sent " << alarmsSent << " (" << sentEarly
        << " in front of a greeting), dropped without a connection " << dropped << ", demanded "
        << counted << ", found " << countedFound << ", not demanded but shown " << uncountedShown
        << "\n";
    for (const std::string& problem : problems) {
        out << "soak: PROBLEM " << problem << "\n";
    }
    return out.str();
}

}  // namespace lw::e2e
