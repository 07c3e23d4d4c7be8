// The forwarder against a real Mosquitto broker where another program uses its client id, and
// where TLS cannot be set up: said once, no flood of lines, never in plain text instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "broker.h"
#include "forward/mqtt_forwarder.h"
#include "forwarding_fixture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// Only the start of the reported line, which is enough because linesWith looks for a substring. It
// contains the id set in optionsFor, so changing one without the other leaves nothing to count.
const std::string kInUse =
    "MQTT: Die Client-ID lw-doppelt wird bereits von einem anderen Programm benutzt";

// Every forwarder made from this has the same client id. A broker allows one connection per id and
// drops the older one when the id logs in again.
MqttOptions optionsFor(int port) {
    MqttOptions o;
    o.server = "127.0.0.1";
    o.port = port;
    o.prefix = "lw";
    o.clientId = "lw-doppelt";
    return o;
}

// Counts lines, not occurrences: a line holding the text twice counts once.
std::size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(text) != std::string::npos;
    }));
}

// Starts the forwarder in the constructor body, when the base has already set the retry limit.
// Each name gives a folder of its own below dir, so two forwarders in one test do not share an
// outbox.
struct Forwarding : test::Forwarding {
    Forwarding(const test::TempDir& dir, const std::string& name, const MqttOptions& options,
               std::chrono::milliseconds maxRetry = 30s)
        : test::Forwarding(options, dir.file(name), {}, maxRetry) {
        forwarder.start();
    }
};

TEST(MqttClientId, TwoForwardersWithOneIdSayItOnceAndStopThrowingEachOtherOff) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    Forwarding first(dir, "first", optionsFor(port));
    // The first must hold the connection before the second exists, or there would be nobody to
    // throw off.
    ASSERT_TRUE(test::waitUntil([&] { return first.forwarder.connected(); }, 5s));
    Forwarding second(dir, "second", optionsFor(port));
    // Without the back-off both reconnect every second and throw each other off each time.
    test::waitUntil([] { return false; }, 12s);

    // Which of the two notices the clash is left open, so the minimum applies to the sum and the
    // maximum to each.
    const std::size_t said = linesWith(first.reports, kInUse) + linesWith(second.reports, kInUse);
    EXPECT_GE(said, 1U);
    EXPECT_LE(linesWith(first.reports, kInUse), 1U);
    EXPECT_LE(linesWith(second.reports, kInUse), 1U);
    std::vector<std::string> all = first.reports;
    all.insert(all.end(), second.reports.begin(), second.reports.end());
    // Two is one connection for each forwarder; a third line would mean that one of them came back
    // and reported it again.
    EXPECT_LE(linesWith(all, " verbunden;"), 2U) << testing::PrintToString(all);
    EXPECT_EQ(linesWith(all, "nicht erreichbar"), 0U) << testing::PrintToString(all);
}

TEST(MqttClientId, OnceTheOtherIsGoneTheForwarderConnectsAgain) {
    test::TempDir dir;
    const int port = test::freePort();
    test::Broker broker(dir.path(), port);
    broker.start();
    // Held by pointer so that it can be destroyed in the middle of the test. The limit of 2s keeps
    // the retries well inside the waits below.
    auto first = std::make_unique<Forwarding>(dir, "first", optionsFor(port), 2s);
    ASSERT_TRUE(test::waitUntil([&] { return first->forwarder.connected(); }, 5s));
    Forwarding second(dir, "second", optionsFor(port), 2s);
    // The clash must have been noticed before the first goes, or the test would show no more than
    // an ordinary connect.
    ASSERT_TRUE(test::waitUntil(
        [&] { return linesWith(first->reports, kInUse) + linesWith(second.reports, kInUse) > 0; },
        10s))
        << testing::PrintToString(first->reports) << testing::PrintToString(second.reports);
    first.reset();
    ASSERT_TRUE(test::waitUntil([&] { return second.forwarder.connected(); }, 15s))
        << testing::PrintToString(second.reports);
    // The wait ends early as soon as the connection drops, so false means it held for the whole
    // 6s, three times the longest retry delay.
    EXPECT_FALSE(test::waitUntil([&] { return !second.forwarder.connected(); }, 6s))
        << "thrown off again: " << testing::PrintToString(second.reports);
    EXPECT_LE(linesWith(second.reports, kInUse), 1U);
}

TEST(MqttTls, NeverConnectsInPlainTextWhenTlsCannotBeUsed) {
    struct Case {
        const char* name;
        bool unclear;        // TLS= neither yes nor no
        const char* caFile;  // TLS=1 with this CA file
        const char* said;    // "": the settings check says it, not the forwarder
    };
    const Case cases[] = {
        {"CA file missing", false, "/nicht/da.pem", "TLS nicht einrichtbar"},
        {"TLS= not understood", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const int port = test::freePort();
        test::Broker broker(dir.path(), port);  // plain text only
        broker.start();
        test::Subscriber status(port, "lw/#");
        // Without a confirmed subscription a count of zero would prove nothing.
        ASSERT_TRUE(status.waitSubscribed(5s));
        MqttOptions options = optionsFor(port);
        options.tls = true;
        options.tlsUnclear = c.unclear;
        options.caFile = c.caFile;
        Forwarding forwarding(dir, "state", options, 1s);
        // The condition is never true, so this waits the full 3s, enough for repeated attempts at
        // a retry limit of 1s. The exact count of one below therefore also shows that retries do
        // not repeat the line.
        test::waitUntil([] { return false; }, 3s);
        EXPECT_FALSE(forwarding.forwarder.connected());
        EXPECT_EQ(status.count(), 0U) << "a message reached the broker in plain text";
        if (*c.said != '\0') {
            EXPECT_EQ(linesWith(forwarding.reports, c.said), 1U)
                << testing::PrintToString(forwarding.reports);
        }
    }
}

}  // namespace
}  // namespace lw
