// leitwerk-gateway-bench: the real `leitwerk --ohne-fenster` between a stand-in alarm server
// and a real Mosquitto broker, both on 127.0.0.1, with subscribers in this process:
//   throughput  alarms as fast as the gateway takes them, to 1 and to 50 subscribers
//   latency     alarms at a steady rate; the server's send to the subscriber's receive
//   memory      VmRSS of the gateway after each tenth of 1,000,000 alarms
// Usage: bench/README.md.
#include <mosquitto.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../tests/e2e/child_process.h"
#include "../tests/forward/broker.h"
#include "alarm_feed_server.h"
#include "bench_run.h"
#include "mqtt_receiver.h"
#include "resident_memory.h"

namespace fs = std::filesystem;

namespace {

using lw::bench::AlarmFeedServer;
using lw::bench::FeedPlan;
using lw::bench::MqttReceiver;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using lw::bench::fail;
using lw::bench::kGoalsMissed;

// Starts a broker and the gateway as child processes and plays both outer ends itself: a feed
// server sends numbered, time-stamped alarms, and MQTT subscribers check each number on arrival. A
// measurement first sets up its subscribers from the server's current number, then releases a plan
// of alarms through deliver() and waits until the slowest subscriber has them. Numbers run on from
// one measurement to the next for the same gateway. Throughput and latency share one gateway and
// memory gets a second; a miss, a stall, a reconnect or an unclean exit makes the result a
// failure.
constexpr const char* kUsage =
    "usage: leitwerk-gateway-bench [--alarms N] [--subscribers N] [--rate R]\n"
    "                              [--latency-alarms N] [--memory-alarms N] [--window N]\n"
    "                              [--repeat-window S] [--bin-dir DIR] [--keep]\n"
    "Runs leitwerk --ohne-fenster between a stand-in alarm server and a real Mosquitto on\n"
    "127.0.0.1 and prints alarms per second to 1 and to N subscribers, the latency from the\n"
    "server's send to the subscriber at R alarms/s, and the gateway's resident memory over\n"
    "the memory run (0: none). --repeat-window: DoppelSek in leitwerk.ini (default: as the\n"
    "client writes it, 10).\n";

// The # takes in the topics at any depth below leitwerk/alarm.
constexpr const char* kFilter = "leitwerk/alarm/#";
// A gateway that delivers nothing for this long has stalled.
constexpr auto kStall = 60s;
// The growth of VmRSS from the first tenth of the memory run to its end that still counts as
// flat: the allocator's arenas settle, nothing piles up.
constexpr double kFlatMiB = 4.0;

struct Options : lw::bench::BenchOptions {
    long alarms = 20000;
    int subscribers = 50;
    double rate = 500;
    long latencyAlarms = 5000;
    long memoryAlarms = 1'000'000;
    long window = 2000;
    // Left empty, no DoppelSek is written to the gateway's settings, so an explicit 0 differs from
    // not giving the option.
    std::optional<long> repeatWindow;
};

long number(const char* text, long low, long high, std::string_view option) {
    return lw::bench::numberOption(text, low, high, option);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    // Returns false for an option that is not one of these. The limits are part of what the
    // measurements rely on: the rate is at least 1, so the latency run is always paced, and only
    // --memory-alarms may be 0, which leaves that run out.
    const auto value = [&o](std::string_view option, const char* text) {
        if (option == "--alarms") {
            o.alarms = number(text, 1, 100'000'000, option);
        } else if (option == "--subscribers") {
            o.subscribers = static_cast<int>(number(text, 1, 1000, option));
        } else if (option == "--rate") {
            o.rate = static_cast<double>(number(text, 1, 100000, option));
        } else if (option == "--latency-alarms") {
            o.latencyAlarms = number(text, 1, 10'000'000, option);
        } else if (option == "--memory-alarms") {
            o.memoryAlarms = number(text, 0, 100'000'000, option);
        } else if (option == "--window") {
            o.window = number(text, 1, 50000, option);
        } else if (option == "--repeat-window") {
            o.repeatWindow = number(text, 0, 3600, option);
        } else {
            return false;
        }
        return true;
    };
    lw::bench::readBenchOptions(
        argc, argv, kUsage, o, [](std::string_view) { return false; }, value);
    return o;
}

// The first figure in /proc/loadavg is the average over one minute. The value stays -1 when the
// file cannot be opened.
double loadAverage() {
    double load = -1;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// 3,145,728 bytes give 3.0. The log size in the memory table is in units of 1,000,000 bytes
// instead.
double mib(long bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

// The stand-in server and leitwerk --ohne-fenster logged in to it, forwarding to the broker.
class GatewayRun {
  public:
    // Writes both settings files before it starts the process, which finds them through --config.
    // The feed server is a member and so exists by then: its port goes into telnet.ini.
    GatewayRun(const fs::path& program, const fs::path& dir, int brokerPort,
               std::optional<long> repeatWindow)
        : m_dir(dir) {
        fs::create_directories(dir / "home");
        lw::bench::writeFile(dir / "telnet.ini",
                             lw::bench::telnetIni("Leitwerk-Gateway-Bench", m_server.port()));
        std::string ini = "[MQTT]\nServer=127.0.0.1\nPort=" + std::to_string(brokerPort) + "\n";
        // A window of 0 writes DoppelSek=0; without the option the section is missing altogether.
        if (repeatWindow) {
            ini += "[Alarmierung]\nDoppelSek=" + std::to_string(*repeatWindow) + "\n";
        }
        lw::bench::writeFile(dir / "leitwerk.ini", ini);
        lw::e2e::ChildOptions options;
        options.argv = {program.string(), "--ohne-fenster", "--config", dir.string()};
        options.workDir = dir;
        // HOME points into the run's own folder, so what the program keeps there does not mix with
        // the user's files.
        options.environment = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                               "HOME=" + (dir / "home").string()};
        // Every output line goes to standard output as well; a terminal or the journal would
        // measure themselves.
        options.stdoutPath = "/dev/null";
        options.stderrPath = (dir / "gateway-stderr.txt").string();
        m_gateway = std::make_unique<lw::e2e::ChildProcess>(options);
    }

    AlarmFeedServer& server() { return m_server; }
    int pid() const { return m_gateway->pid(); }
    bool running() { return m_gateway->running(); }
    std::string stderrPath() const { return (m_dir / "gateway-stderr.txt").string(); }
    std::uintmax_t logBytes() const {
        std::error_code ignored;
        return fs::file_size(m_dir / "AW.dat", ignored);
    }

    // Until the login, and a while after it for the rest of the connection sequence.
    void waitLoggedIn() {
        const auto end = Clock::now() + 30s;
        // Ends early when the gateway has exited, instead of waiting out the 30 s. The message
        // names the file that holds its error output.
        while (m_server.logins() == 0) {
            if (Clock::now() > end || !running()) {
                fail("the gateway did not log in; see " + stderrPath());
            }
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(3s);
    }

    // "exited with 0" when it ended cleanly on SIGTERM.
    std::string stop() { return lw::e2e::describeWaitStatus(m_gateway->stop(10s)); }

  private:
    fs::path m_dir;
    AlarmFeedServer m_server;
    // Declared after the server and so destroyed before it: the server outlives the process object
    // that talks to it.
    std::unique_ptr<lw::e2e::ChildProcess> m_gateway;
};

// What one subscriber got of the alarms numbered from `from` on: each once, in order?
// Noted on the subscriber's network thread, read on the main thread.
struct Tally {
    // Takes `count` numbers beginning with `from`: from = 100 and count = 50 accept 100 to 149.
    explicit Tally(std::int64_t from, std::int64_t count)
        : from(from), seen(static_cast<std::size_t>(count)) {}
    void note(std::int64_t number) {
        std::lock_guard lock(mutex);
        const std::int64_t i = number - from;
        if (i < 0 || i >= static_cast<std::int64_t>(seen.size())) {
            // A number outside the range, such as a late alarm from an earlier measurement, must
            // not be used as an index. It is counted and leaves `last` alone.
            ++foreign;
            return;
        }
        // The first arrival finds 0 and is no duplicate; an alarm that comes three times counts as
        // two duplicates.
        if (seen[static_cast<std::size_t>(i)]++ > 0) {
            ++duplicates;
        }
        // Compares with the arrival just before, not with the highest so far: 5, 7, 6, 8 counts
        // one alarm out of order. An immediate repeat has the same number and counts only as a
        // duplicate.
        if (number < last) {
            ++outOfOrder;
        }
        last = number;
    }
    // For messages whose text carries no feed stamp, and so no number to check.
    void noteForeign() {
        std::lock_guard lock(mutex);
        ++foreign;
    }
    std::mutex mutex;
    std::int64_t from;
    // Arrivals per number, with `from` at index 0. What is still 0 at the end is missing.
    std::vector<std::uint8_t> seen;
    std::int64_t last = -1;
    long duplicates = 0;
    long outOfOrder = 0;
    long foreign = 0;
};

// Subscribers that note every alarm, and optionally time it.
class Subscribers {
  public:
    using OnStamp = std::function<void(const lw::bench::FeedStamp&, Clock::time_point)>;

    // Returns when all subscriptions are confirmed. Callers release alarms only after that, since
    // the broker would not pass earlier ones on to a subscriber that is not there yet.
    Subscribers(int port, int count, std::int64_t from, std::int64_t alarms, OnStamp onStamp = {})
        : m_from(from), m_onStamp(std::move(onStamp)) {
        // The tallies are complete before the first receiver exists, as its callback may run on
        // another thread at once.
        for (int i = 0; i < count; ++i) {
            m_tallies.push_back(std::make_unique<Tally>(from, alarms));
        }
        for (int i = 0; i < count; ++i) {
            Tally* tally = m_tallies[static_cast<std::size_t>(i)].get();
            // Only the first subscriber is timed. The pointer goes to this object's member, so a
            // Subscribers object must stay where it was built.
            const OnStamp* timed = i == 0 && m_onStamp ? &m_onStamp : nullptr;
            m_receivers.push_back(std::make_unique<MqttReceiver>(
                port, kFilter, [tally, timed](std::string_view payload, Clock::time_point at) {
                    // The alarm's text travels in the JSON field msg, and the stamp with number
                    // and send time is read back out of it.
                    const auto stamp =
                        lw::bench::parseFeedText(lw::bench::jsonText(payload, "msg"));
                    if (!stamp) {
                        tally->noteForeign();
                        return;
                    }
                    // The tally is updated before the time is passed on.
                    tally->note(stamp->number);
                    if (timed != nullptr) {
                        (*timed)(*stamp, at);
                    }
                }));
        }
        const auto end = Clock::now() + 30s;
        while (!std::all_of(m_receivers.begin(), m_receivers.end(),
                            [](const auto& r) { return r->subscribed(); })) {
            if (Clock::now() > end) {
                fail("not every subscriber got its subscription");
            }
            std::this_thread::sleep_for(10ms);
        }
    }

    // The number below which the slowest subscriber has everything (when nothing was lost).
    std::int64_t received() const {
        long least = m_receivers.front()->count();
        for (const auto& r : m_receivers) {
            least = std::min(least, r->count());
        }
        // With from = 100 and counts of 40, 35 and 50 the result is 135: the slowest subscriber
        // sets the pace.
        return m_from + least;
    }

    // Read once received() has reached the end: the counts make the tallies visible.
    std::string verdict() const {
        long missing = 0;
        long duplicates = 0;
        long outOfOrder = 0;
        long foreign = 0;
        for (const auto& t : m_tallies) {
            std::lock_guard lock(t->mutex);
            // Zeros are numbers that never arrived. With several subscribers the four figures are
            // sums, so one alarm lost by each of 50 shows as 50 missing.
            missing += std::count(t->seen.begin(), t->seen.end(), 0);
            duplicates += t->duplicates;
            outOfOrder += t->outOfOrder;
            foreign += t->foreign;
        }
        if (missing == 0 && duplicates == 0 && outOfOrder == 0 && foreign == 0) {
            return "each once, in order";
        }
        return std::to_string(missing) + " missing, " + std::to_string(duplicates) + " twice, " +
               std::to_string(outOfOrder) + " out of order, " + std::to_string(foreign) + " others";
    }
    // Compares with the text that verdict() returns, so the wording must be the same in both
    // places.
    bool complete() const { return verdict() == "each once, in order"; }

  private:
    std::int64_t m_from;
    OnStamp m_onStamp;
    std::vector<std::unique_ptr<Tally>> m_tallies;
    // Declared last and so destroyed first: the callbacks hold plain pointers into the tallies and
    // to m_onStamp.
    std::vector<std::unique_ptr<MqttReceiver>> m_receivers;
};

// Lets the server send up to `upTo` under `plan` and waits until the subscribers have all of
// it; false when they stalled. The seconds from the release to the last arrival.
std::optional<double> deliver(GatewayRun& run, const Subscribers& subscribers, FeedPlan plan) {
    // Copied out because the plan is moved into the server below.
    const std::int64_t upTo = plan.upTo;
    // Without a rate the server needs to know how far the subscribers are to keep to its window. A
    // paced plan goes by the clock and gets no such feedback.
    if (plan.rate <= 0) {
        plan.received = [&subscribers] { return subscribers.received(); };
    }
    const auto start = Clock::now();
    run.server().release(std::move(plan));
    // The plan refers to the subscribers, which end after this call: nothing more to send.
    struct Hold {
        // A guard rather than a call at the end, because the function has two ways out and both
        // must take the plan back.
        AlarmFeedServer& server;
        ~Hold() { server.release({}); }
    } hold{run.server()};
    // No real position is negative, so the first look always counts as progress.
    std::int64_t lastSeen = -1;
    auto lastProgress = start;
    for (;;) {
        const std::int64_t got = subscribers.received();
        const auto now = Clock::now();
        if (got >= upTo) {
            return std::chrono::duration<double>(now - start).count();
        }
        // The stall limit runs from the last progress, not from the start, so a long run may take
        // as long as it needs while alarms still arrive.
        if (got != lastSeen) {
            lastSeen = got;
            lastProgress = now;
        } else if (now - lastProgress > kStall || !run.running()) {
            // Also reached without the 60 s wait when the gateway has exited and a look brings
            // nothing new.
            return std::nullopt;
        }
        std::this_thread::sleep_for(200us);
    }
}

// The rate keeps its default, and deliver() adds the feedback on what was received.
FeedPlan windowed(std::int64_t upTo, long window) {
    FeedPlan plan;
    plan.upTo = upTo;
    plan.window = window;
    return plan;
}

// A few alarms through to one subscriber: the whole chain works before anything is timed.
void warmUp(GatewayRun& run, int brokerPort) {
    // Starts at the server's current number; the later measurements do the same, so these 100
    // alarms fall outside their ranges.
    const std::int64_t from = run.server().sent();
    Subscribers one(brokerPort, 1, from, 100);
    if (!deliver(run, one, windowed(from + 100, 100))) {
        fail("no alarm came through the gateway; see " + run.stderrPath());
    }
}

// Prints one table row and returns whether each subscriber got each alarm once and in order. The
// speed itself has no goal.
bool throughput(GatewayRun& run, int brokerPort, int count, const Options& o) {
    const std::int64_t from = run.server().sent();
    Subscribers subscribers(brokerPort, count, from, o.alarms);
    // The clock in deliver() starts after the subscriptions stand, so connecting 50 subscribers
    // does not slow the figure.
    const auto seconds = deliver(run, subscribers, windowed(from + o.alarms, o.window));
    // After a stall the tallies are not asked; the row then shows 0 s, 0 alarms/s and STALLED.
    const bool complete = seconds && subscribers.complete();
    std::printf("| throughput, %2d subscriber%s | %ld | %.2f s | %.0f alarms/s | %s |\n", count,
                count == 1 ? " " : "s", o.alarms, seconds.value_or(0),
                seconds ? static_cast<double>(o.alarms) / *seconds : 0.0,
                seconds ? subscribers.verdict().c_str() : "STALLED");
    std::fflush(stdout);
    return complete;
}

// Sends at a fixed rate so that the times show the way through gateway and broker rather than
// waiting in a full window. 5000 alarms at 500/s take about 10 s. As with throughput, only
// complete delivery decides the result.
bool latency(GatewayRun& run, int brokerPort, const Options& o) {
    const std::int64_t from = run.server().sent();
    // One slot per alarm, with -1 for not arrived. It is declared before the subscriber, whose
    // callback writes into it, and so outlives it.
    std::vector<double> ms(static_cast<std::size_t>(o.latencyAlarms), -1);
    Subscribers subscriber(brokerPort, 1, from, o.latencyAlarms,
                           [&ms, from](const lw::bench::FeedStamp& stamp, Clock::time_point at) {
                               const std::int64_t i = stamp.number - from;
                               if (i >= 0 && i < static_cast<std::int64_t>(ms.size())) {
                                   // Feed server and subscriber run in this process, so the stamp
                                   // and the arrival can be compared on the same steady clock.
                                   const auto sent =
                                       Clock::time_point(std::chrono::nanoseconds(stamp.sentNanos));
                                   ms[static_cast<std::size_t>(i)] =
                                       std::chrono::duration<double, std::milli>(at - sent).count();
                               }
                           });
    FeedPlan plan;
    plan.upTo = from + o.latencyAlarms;
    plan.rate = o.rate;
    const auto seconds = deliver(run, subscriber, plan);
    // Takes out the slots nothing arrived for, which would otherwise pull the percentiles down.
    // Comparing exactly is fine, as -1 is stored without rounding.
    std::erase(ms, -1.0);
    std::sort(ms.begin(), ms.end());
    if (!seconds || ms.empty()) {
        std::printf("| latency at %.0f alarms/s | %ld | | | STALLED |\n", o.rate, o.latencyAlarms);
        return false;
    }
    std::printf(
        "| latency at %.0f alarms/s | %ld | %.2f s | median %.2f ms, p90 %.2f ms, p99 %.2f ms, "
        "max %.2f ms | %s |\n",
        o.rate, o.latencyAlarms, *seconds, lw::bench::percentile(ms, 50),
        lw::bench::percentile(ms, 90), lw::bench::percentile(ms, 99), ms.back(),
        subscriber.verdict().c_str());
    std::fflush(stdout);
    return subscriber.complete();
}

// Delivers the alarms in steps to one subscriber that stays for the whole run, and reads the
// gateway's resident memory after each step, when the subscriber has everything sent so far.
bool memory(GatewayRun& run, int brokerPort, const Options& o) {
    // 1,000,000 alarms make steps of 100,000. Below 10 alarms the division gives 0, and the lower
    // bound of 1 keeps the loop moving.
    const long step = std::max(1L, o.memoryAlarms / 10);
    const std::int64_t from = run.server().sent();
    Subscribers subscriber(brokerPort, 1, from, o.memoryAlarms);
    std::printf("\nmemory of the gateway (pid %d), %ld alarms, VmRSS after each %ld:\n\n",
                run.pid(), o.memoryAlarms, step);
    std::printf("| alarms | VmRSS MiB | alarms/s in the step | AW.dat MB | load |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    // The state after the warm-up, shown for comparison; it is not the base for the growth.
    std::printf("| %ld | %.1f | | %.1f | %.2f |\n", 0L, mib(lw::bench::residentBytesOf(run.pid())),
                static_cast<double>(run.logBytes()) / 1e6, loadAverage());
    std::fflush(stdout);
    double first = -1;
    double last = -1;
    for (long done = step; done <= o.memoryAlarms; done += step) {
        // The target counts from the start of the run, not of the step: the third of 100,000 goes
        // up to from + 300,000.
        const auto seconds = deliver(run, subscriber, windowed(from + done, o.window));
        if (!seconds) {
            std::printf("| %ld | STALLED: %lld sent, %lld received; see %s | | | |\n", done,
                        static_cast<long long>(run.server().sent() - from),
                        static_cast<long long>(subscriber.received() - from),
                        run.stderrPath().c_str());
            return false;
        }
        last = mib(lw::bench::residentBytesOf(run.pid()));
        // The base is the reading after the first step, so what the gateway takes up while it gets
        // going does not count as growth.
        if (first < 0) {
            first = last;
        }
        std::printf("| %ld | %.1f | %.0f | %.1f | %.2f |\n", done, last,
                    static_cast<double>(step) / *seconds, static_cast<double>(run.logBytes()) / 1e6,
                    loadAverage());
        std::fflush(stdout);
    }
    // 30.0 MiB after the first step and 33.5 at the end are +3.5 and count as flat; 34.5 would
    // miss. A reading that shrinks is flat too.
    const bool flat = last - first <= kFlatMiB;
    std::printf("\nVmRSS from the first step to the last: %+.1f MiB (flat: at most %+.1f) %s; %s\n",
                last - first, kFlatMiB, flat ? "met" : "MISSED", subscriber.verdict().c_str());
    return flat && subscriber.complete();
}

int run(const Options& o) {
    const fs::path program = o.binDir / "leitwerk";
    if (!fs::exists(program)) {
        fail(program.string() + " not found; build the target leitwerk first");
    }
    lw::bench::ScratchFolder scratch("leitwerk-gateway-bench", o.keep);
    const fs::path& dir = scratch.path();

    // libmosquitto must be initialised before any of its clients is created.
    mosquitto_lib_init();
    fs::create_directory(dir / "broker");
    // The broker is declared before the gateways and subscribers and outlives them, so none of
    // them loses its connection because the broker ends first.
    lw::test::Broker broker(dir / "broker", lw::test::freePort());
    broker.start();

    std::printf(
        "leitwerk-gateway-bench: %s --ohne-fenster, mosquitto on 127.0.0.1:%d, %ld cores, "
        "load %.2f\n\n",
        program.c_str(), broker.port(), sysconf(_SC_NPROCESSORS_ONLN), loadAverage());
    std::printf("| run | alarms | time | result | delivery |\n|---|---:|---:|---|---|\n");
    std::fflush(stdout);
    // Combined with &= below, which still runs the next measurement after a miss, so one failure
    // does not cost the other figures.
    bool met = true;
    {
        GatewayRun gateway(program, dir / "gateway-1", broker.port(), o.repeatWindow);
        gateway.waitLoggedIn();
        warmUp(gateway, broker.port());
        met &= throughput(gateway, broker.port(), 1, o);
        met &= throughput(gateway, broker.port(), o.subscribers, o);
        met &= latency(gateway, broker.port(), o);
        // Stopped explicitly, not just by leaving the block, because the way it ends is part of
        // the result.
        const std::string end = gateway.stop();
        // Exactly one connection is expected: more means that the gateway lost the server and
        // logged in again during the measurements, even if the figures look good.
        if (end != "exited with 0" || gateway.server().connections() != 1) {
            std::printf("gateway: %s after %d connection(s) to the server\n", end.c_str(),
                        gateway.server().connections());
            met = false;
        }
    }
    if (o.memoryAlarms > 0) {
        // A gateway of its own, so that the figures count from its start.
        GatewayRun gateway(program, dir / "gateway-2", broker.port(), o.repeatWindow);
        // The new gateway has a new feed server as well, so it needs its own login and warm-up,
        // and its numbers start afresh.
        gateway.waitLoggedIn();
        warmUp(gateway, broker.port());
        met &= memory(gateway, broker.port(), o);
        const std::string end = gateway.stop();
        if (end != "exited with 0" || gateway.server().connections() != 1) {
            std::printf("gateway: %s after %d connection(s) to the server\n", end.c_str(),
                        gateway.server().connections());
            met = false;
        }
    }
    std::printf("load at the end %.2f\n", loadAverage());
    // A run that missed keeps what shows why.
    if (!met) {
        // Must happen before the return, while the folder still exists; it holds the settings and
        // the gateway's error output.
        scratch.keep();
    }
    return met ? 0 : kGoalsMissed;
}

}  // namespace

int main(int argc, char** argv) {
    // The options are parsed inside the callback, so an error raised there is handled by
    // benchMain() like one from the run itself.
    return lw::bench::benchMain("leitwerk-gateway-bench",
                                [&] { return run(parseOptions(argc, argv)); });
}
