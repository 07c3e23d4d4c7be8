/*
 * Draws the script of a soak run from a seed and makes the alarm texts it sends. makeSoakPlan
 * strings phases together: wait for the session, send traffic, perhaps queue alarms for the next
 * greeting, cause an outage and mark its end. PhaseWriter appends each part to one shared script
 * and takes alarm numbers from one shared counter, so the order of the calls is the order in the
 * run. checkSoak reads the "phase", "outage" and "outage-end" marks back by their wording, so both
 * sides must change together.
 */
#include "soak_plan.h"

#include <cstdio>
#include <random>
#include <vector>

#include "log_lines.h"

namespace lw::e2e {

namespace {

// A result longer than 159 characters would be cut off. The values go to snprintf unchecked, so
// their types must fit the format.
std::string formatted(const char* format, auto... values) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Every draw comes from one generator, so adding, dropping or moving a draw changes everything
// after it for a known seed. The standard leaves the distributions' algorithms open, so another
// standard library may give another script for the same seed.
class Drawer {
  public:
    explicit Drawer(std::uint32_t seed) : m_random(seed) {}
    int between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

  private:
    std::mt19937 m_random;
};

// makeSoakPlan casts a number from 0 to 5 to this type; a new member needs that upper limit
// raised.
enum class Outage { Close, Reset, Silent, Refuse, Blackhole, AcceptSilent };

// Holds references only, so the drawer, script and counter must outlive it.
struct PhaseWriter {
    Drawer& draw;
    std::string& script;
    std::size_t& nextAlarm;

    std::vector<std::string> takeAlarms(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(soakAlarm(nextAlarm++));
        }
        return out;
    }

    // One burst: alarms one per write, or as one stream cut at random points (several lines
    // in a write, lines split over writes, short pauses in between). Returns its length, ms.
    int burst() {
        const std::vector<std::string> alarms = takeAlarms(draw.between(1, 16));
        if (draw.chance(0.3)) {
            int ms = 0;
            for (const std::string& alarm : alarms) {
                const int pause = draw.between(5, 200);
                script += "send " + scriptEscape(alarm) + "\nwait " + std::to_string(pause) + "\n";
                ms += pause;
            }
            return ms;
        }
        // The cutting gets its own seed from the drawer, so it repeats with the run's seed as
        // well.
        script += chunkedScript(alarms, static_cast<std::size_t>(draw.between(1, 160)), 3, 40,
                                static_cast<std::uint32_t>(draw.between(0, 1 << 30)));
        // A rough 10 ms for each alarm, which feeds only the planned length: 16 alarms count as
        // 160 ms.
        return static_cast<int>(alarms.size()) * 10;
    }

    // Traffic on the session; returns its planned length, ms.
    int traffic() {
        int ms = 0;
        for (int n = draw.between(1, 4); n > 0; --n) {
            ms += burst();
            const int gap = draw.between(50, 2500);
            script += "wait " + std::to_string(gap) + "\n";
            ms += gap;
        }
        return ms;
    }

    // Alarms that go in front of the next greeting.
    void earlyAlarms() {
        for (const std::string& alarm : takeAlarms(draw.between(1, 3))) {
            script += "before-greeting " + scriptEscape(alarm) + "\n";
        }
    }

    // The misbehaviour that ends the phase; returns its planned length, ms.
    int outage(Outage kind) {
        // Drawn for every kind, although close and reset do not use it.
        const int ms = draw.between(300, 9000);
        const std::string length = std::to_string(ms);
        switch (kind) {
            case Outage::Close:
                script += "mark outage close 0\nclose\n";
                return 0;
            case Outage::Reset:
                // The quiet time comes before the mark, so it does not count as part of the
                // outage.
                script += "wait " + std::to_string(kQuietBeforeReset.count()) +
                          "\nmark outage reset 0\nreset\n";
                return static_cast<int>(kQuietBeforeReset.count());
            case Outage::Silent:
                script += "mark outage silent " + length + "\nmute\nwait " + length + "\nunmute\n";
                return ms;
            case Outage::Refuse:
            case Outage::Blackhole: {
                const char* name = kind == Outage::Refuse ? "refuse" : "blackhole";
                // The name serves both as the mark's text and as the script command.
                script += std::string("mark outage ") + name + " " + length + "\nclose\n" + name +
                          "\nwait " + length + "\nlisten\n";
                return ms;
            }
            case Outage::AcceptSilent: {
                // Answers held for longer than the client waits, or for good.
                const int hold = draw.chance(0.5) ? draw.between(200, 600) : 100000000;
                script += "mark outage accept-silent " + length + "\nclose\nanswer-after " +
                          std::to_string(hold) + "\nwait " + length + "\nanswer-after 0\n";
                return ms;
            }
        }
        return 0;
    }
};

const char* outageName(Outage kind) {
    switch (kind) {
        case Outage::Close:
            return "close";
        case Outage::Reset:
            return "reset";
        case Outage::Silent:
            return "silent";
        case Outage::Refuse:
            return "refuse";
        case Outage::Blackhole:
            return "blackhole";
        case Outage::AcceptSilent:
            return "accept-silent";
    }
    return "?";
}

}  // namespace

// The number is spread over the fields of each format: 123456 gives "300:2010-12-13 1 23456 1",
// and 5 gives an FMS alarm with 62000005 and "E5 Tor 2" in hex. From a million on the texts
// repeat.
std::string soakAlarm(std::size_t i) {
    const auto n = static_cast<unsigned>(i % 1000000);
    switch (n % 4) {
        case 0:
            return formatted("300:2010-12-13 %u %05u %u", n / 100000, n % 100000, 1 + n % 3);
        case 1:
            return formatted("310:2010-12-13 1 62%02u%04u %u   0 1 ", n / 10000 % 100, n % 10000,
                             n % 10) +
                   hexOf("E" + std::to_string(n) + " Tor 2");
        case 2:
            return formatted("320:2010-12-13 1 %07u 3 ", n) + hexOf("Halle " + std::to_string(n));
        default:
            return formatted("320:2010-12-13 2 %07u 0 ", n);
    }
}

SoakPlan makeSoakPlan(std::uint32_t seed, std::chrono::seconds duration) {
    Drawer draw(seed);
    SoakPlan plan;
    std::size_t nextAlarm = 0;
    PhaseWriter writer{draw, plan.script, nextAlarm};
    // The writer already refers to this string; assigning to it keeps the reference valid.
    plan.script = "time-limit " + std::to_string(duration.count() * 1000) + "\n";
    // Phases for well beyond the duration: the time limit ends the script, not the plan.
    const long long enough = duration.count() * 3000 + 60000;
    // For 150 s this plans 510000 ms, more than three times the duration.
    for (long long planned = 0; planned < enough;) {
        ++plan.phases;
        // The 150 ms after the login exceed the oracle's grace of 100 ms, so that the first alarms
        // of a phase are demanded too.
        plan.script += "checkpoint\nmark phase " + std::to_string(plan.phases) + "\nwait-session " +
                       std::to_string(kSoakLoginWait.count() * 1000) + "\nwait 150\n";
        planned += 150 + writer.traffic();
        const auto kind = static_cast<Outage>(draw.between(0, 5));
        // Silence leaves the connection open, so no new greeting need follow it. The alarms are
        // queued before the outage to be ready when the client comes back.
        if (kind != Outage::Silent && draw.chance(0.35)) {
            writer.earlyAlarms();
        }
        planned += writer.outage(kind) + 1000;
        // The oracle measures the client's time to come back from this mark, so it must follow the
        // commands that end the outage.
        plan.script += std::string("mark outage-end ") + outageName(kind) + "\n";
    }
    plan.script += "checkpoint\nwait 500\n";
    return plan;
}

}  // namespace lw::e2e
