// The soak run: the real client against leitwerk-chaos misbehaving at random (closes, resets,
// silence, refusals, dropped connection requests, connections accepted and not answered,
// alarms in front of the greeting, alarms in random chunks) for LW_SOAK_SECONDS (150 unless
// set), from the seed LW_SOAK_SEED (drawn and printed unless set). The oracle is in
// soak_oracle.h; the client must also never end by itself.
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "end_to_end_fixture.h"
#include "soak_oracle.h"
#include "soak_plan.h"

namespace lw::e2e {
namespace {

using Clock = std::chrono::steady_clock;

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

class Soak : public EndToEndFixture {};

TEST_F(Soak, ClientStaysConnectedOrTryingAndLogsEveryAlarmOnce) {
    const auto duration = std::chrono::seconds(environmentNumber("LW_SOAK_SECONDS", 150));
    const auto seed = static_cast<std::uint32_t>(
        environmentNumber("LW_SOAK_SEED", std::random_device{}() & 0x7FFFFFFF));
    std::cout << "soak: seed " << seed << ", " << duration.count()
              << " s; again with LW_SOAK_SEED=" << seed << " LW_SOAK_SECONDS=" << duration.count()
              << std::endl;

    const SoakPlan plan = makeSoakPlan(seed, duration);
    writeSettings(settingsFor(startChaos(plan.script, 0, true)));
    startClient();
    ASSERT_TRUE(started());

    // The script ends at the first phase boundary after the duration; a phase is at most
    // about a minute (a 30 s wait for the login, traffic, a 9 s outage).
    const auto start = Clock::now();
    const auto deadline = start + duration + std::chrono::seconds(120);
    auto nextNote = start + std::chrono::seconds(30);
    while (sim->running()) {
        ASSERT_TRUE(client->running())
            << "the client ended by itself: " << describeWaitStatus(*client->waitStatus());
        ASSERT_LT(Clock::now(), deadline) << "the server's script did not end in time";
        if (Clock::now() >= nextNote) {
            const auto events = readChaosEvents(chaosEventsPath());
            std::cout
                << "soak: "
                << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()
                << " s, " << countEvents(events, "accept") << " connections, "
                << countEvents(events, "login") << " logins, " << countEvents(events, "sent")
                << " alarms" << std::endl;
            nextNote += std::chrono::seconds(30);
        }
        std::this_thread::sleep_for(200ms);
    }
    // The last alarms reach AW.dat within a receive or two.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(client->running())
        << "the client ended by itself: " << describeWaitStatus(*client->waitStatus());
    EXPECT_EQ(describeWaitStatus(endClient()), "exited with 0");

    const SoakReport report = checkSoak(readChaosEvents(chaosEventsPath()), log(), kTimerDivisor);
    std::cout << report.text() << std::flush;
    EXPECT_TRUE(report.problems.empty()) << "seed " << seed << ": " << report.problems.front();
    EXPECT_GT(report.countedFound, 0u) << "no alarm reached the client";
}

}  // namespace
}  // namespace lw::e2e
