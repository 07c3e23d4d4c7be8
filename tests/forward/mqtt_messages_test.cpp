// Commands from the broker: only an alarm id or "alle" acknowledges, nothing retained or
// oversized is taken. Events to it: in order, bounded while the broker is away, the newest
// value of a retained topic again after a reconnect, never more with the client than allowed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "forward/mqtt_command.h"
#include "forward/mqtt_event_queue.h"

namespace lw {
namespace {

// In lower case, the form the parser has to return even when the id arrives in upper case.
const std::string kId = "0193c1f2-7a3b-7c4d-9e8f-0123456789ab";

TEST(MqttCommand, TakesAnAlarmIdOrAlleAndDropsTheRest) {
    using K = MqttCommand::Kind;
    using F = MqttCommandFault;
    // The variant holds either the command or the fault expected, so one table covers accepted and
    // refused payloads.
    struct Case {
        const char* name;
        K kind;
        std::string payload;
        bool retained;
        std::variant<MqttCommand, MqttCommandFault> expected;
    };
    // The length limit counts the payload as received, before blanks are cut: 164 blanks and the
    // 36 characters of the id make 200 and pass, 165 blanks make 201 and are too long. The NUL is
    // added as a string of its own, since a literal would end at it and add nothing.
    const Case cases[] = {
        {"id", K::Acknowledge, kId, false, MqttCommand{K::Acknowledge, kId}},
        {"id in upper case, blanks and line end around", K::Acknowledge,
         " \t0193C1F2-7A3B-7C4D-9E8F-0123456789AB\r\n", false, MqttCommand{K::Acknowledge, kId}},
        {"alle in any case", K::Acknowledge, " ALLE\n", false, MqttCommand{K::Acknowledge, "alle"}},
        {"empty", K::Acknowledge, "", false, F::NoAlarmId},
        {"a word", K::Acknowledge, "alles", false, F::NoAlarmId},
        {"id without dashes", K::Acknowledge, "0193c1f27a3b7c4d9e8f0123456789ab", false,
         F::NoAlarmId},
        {"dash out of place", K::Acknowledge, "0193c1f-27a3b-7c4d-9e8f-0123456789ab", false,
         F::NoAlarmId},
        {"not a hex digit", K::Acknowledge, "0193c1f2-7a3b-7c4d-9e8f-0123456789ag", false,
         F::NoAlarmId},
        {"id with a second one behind", K::Acknowledge, kId + " " + kId, false, F::NoAlarmId},
        {"id with a NUL behind", K::Acknowledge, kId + std::string(1, '\0'), false, F::NoAlarmId},
        {"blank inside", K::Acknowledge, "al le", false, F::NoAlarmId},
        {"200 bytes of blanks around an id", K::Acknowledge, std::string(164, ' ') + kId, false,
         MqttCommand{K::Acknowledge, kId}},
        {"201 bytes", K::Acknowledge, std::string(165, ' ') + kId, false, F::TooLong},
        {"retained alle", K::Acknowledge, "alle", true, F::Retained},
        {"probe, empty", K::Probe, "", false, MqttCommand{K::Probe, ""}},
        {"probe, payload ignored", K::Probe, "{\"x\":1}", false, MqttCommand{K::Probe, ""}},
        {"probe, retained", K::Probe, "", true, F::Retained},
        {"probe, too long", K::Probe, std::string(201, 'x'), false, F::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = parseMqttCommand(c.kind, c.payload, c.retained);
        // Command and fault must agree before the contents are read: std::get on the other
        // alternative would throw.
        ASSERT_EQ(got.index(), c.expected.index());
        if (const auto* command = std::get_if<MqttCommand>(&got)) {
            const auto& expected = std::get<MqttCommand>(c.expected);
            EXPECT_EQ(command->kind, expected.kind);
            EXPECT_EQ(command->target, expected.target);
        } else {
            EXPECT_EQ(std::get<MqttCommandFault>(got), std::get<MqttCommandFault>(c.expected));
        }
    }
}

// A broker client that keeps what it was handed and acknowledges on request.
struct Client {
    // The mid is kept with each message, so a test can acknowledge exactly the one it means.
    struct Sent {
        std::string topic;
        std::string payload;
        bool retained;
        int mid;
    };
    std::vector<Sent> sent;
    int nextMid = 1;
    // The function returned holds a pointer to this Client, which must therefore outlive it. It
    // accepts every message and numbers them from 1, so sent[0] has mid 1.
    MqttEventQueue::Publish publish() {
        return [this](const std::string& t, const std::string& p, bool r) -> std::optional<int> {
            sent.push_back({t, p, r, nextMid});
            return nextMid++;
        };
    }
    std::vector<std::string> payloads() const {
        std::vector<std::string> out;
        for (const Sent& s : sent) {
            out.push_back(s.payload);
        }
        return out;
    }
};

TEST(MqttEventQueue, WhileAwayKeepsTheNewestInOrderAndReportsTheOverrunOnce) {
    // Room for three waiting messages, and a window of ten that plays no part here.
    MqttEventQueue queue(3, 10);
    std::vector<bool> reports;
    // 1, 2 and 3 fit. Adding 4 pushes out 1 and reports the overrun; 5 pushes out 2 but belongs to
    // the same overrun, so it reports false.
    for (const char* payload : {"1", "2", "3", "4", "5"}) {
        reports.push_back(queue.add("lw/quittiert", payload, false));
    }
    EXPECT_EQ(reports, (std::vector<bool>{false, false, false, true, false}));
    Client client;
    queue.pump(client.publish());
    EXPECT_EQ(client.payloads(), (std::vector<std::string>{"3", "4", "5"}));
    // Nothing has been acknowledged yet, so messages handed to the client no longer count as
    // waiting.
    EXPECT_EQ(queue.waiting(), 0u);
    // Emptied: the next overrun is news again.
    for (const char* payload : {"6", "7", "8"}) {
        // 6, 7 and 8 fill the three places again while 3, 4 and 5 are still unacknowledged with
        // the client; 9 is then one too many.
        EXPECT_FALSE(queue.add("lw/quittiert", payload, false));
    }
    EXPECT_TRUE(queue.add("lw/quittiert", "9", false));
}

TEST(MqttEventQueue, HandsNoMoreThanTheWindowToTheClient) {
    // The window is two, far below the limit for waiting messages, so the window alone holds back
    // 3 and 4.
    MqttEventQueue queue(100, 2);
    Client client;
    for (const char* payload : {"1", "2", "3", "4"}) {
        queue.add("lw/quittiert", payload, false);
    }
    queue.pump(client.publish());
    EXPECT_EQ(client.payloads(), (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(queue.acknowledged(99)) << "not one of the queue's";
    // Frees one of the two places, so the next pump hands over 3 while 2 is still open and 4 goes
    // on waiting.
    EXPECT_TRUE(queue.acknowledged(client.sent[0].mid));
    queue.pump(client.publish());
    EXPECT_EQ(client.payloads(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(MqttEventQueue, RetainedTopicSendsItsNewestValueOnceASessionAndOneAtATime) {
    MqttEventQueue queue(100, 10);
    Client client;
    // Nothing is pumped between the two adds, so "b" replaces "a" before either is sent.
    queue.add("lw/selbsttest", "a", true);
    queue.add("lw/selbsttest", "b", true);
    queue.pump(client.publish());
    ASSERT_EQ(client.payloads(), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(client.sent[0].retained);
    queue.pump(client.publish());
    EXPECT_EQ(client.sent.size(), 1u) << "sent once in a session";

    // A newer value while one is in flight goes out after its acknowledgement.
    queue.add("lw/selbsttest", "c", true);
    // Replaces "c", which was waiting behind "b" in flight; "c" is therefore never handed to the
    // client.
    queue.add("lw/selbsttest", "d", true);
    queue.pump(client.publish());
    EXPECT_EQ(client.sent.size(), 1u);
    // Order matters here: until "b" is acknowledged the topic is blocked, and the pump before this
    // line sent nothing.
    queue.acknowledged(client.sent[0].mid);
    queue.pump(client.publish());
    ASSERT_EQ(client.payloads(), (std::vector<std::string>{"b", "d"}));

    // Reconnected: the value in flight is resent by the client itself, the newest after it.
    queue.reconnected();
    // "d" was handed over but not acknowledged, so it still counts as in flight across the
    // reconnect. Publishing it here would send it twice, once by the queue and once by the client.
    queue.pump(client.publish());
    EXPECT_EQ(client.sent.size(), 2u);
    queue.acknowledged(client.sent[1].mid);
    // This time "d" is already acknowledged, so the new session makes it due again and it is
    // published a second time, for a broker that may have lost its retained values.
    queue.reconnected();
    queue.pump(client.publish());
    EXPECT_EQ(client.payloads(), (std::vector<std::string>{"b", "d", "d"}));
}

TEST(MqttEventQueue, MessageTheClientRefusesIsDroppedAndHoldsUpNothing) {
    // With a window of one, a refused message that kept its place would stop "good" from going out
    // in the same pump.
    MqttEventQueue queue(100, 1);
    queue.add("lw/x", "bad", false);
    queue.add("lw/x", "good", false);
    queue.add("lw/s", "refused", true);
    // Notes each attempt, refused or not, in order. The retained value comes first although it was
    // added last.
    std::vector<std::string> tried;
    Client client;
    auto publish = client.publish();
    queue.pump([&](const std::string& t, const std::string& p, bool r) -> std::optional<int> {
        tried.push_back(p);
        if (p == "bad" || p == "refused") {
            // No message id means the client did not take the message, so no acknowledgement will
            // follow for it.
            return std::nullopt;
        }
        return publish(t, p, r);
    });
    EXPECT_EQ(tried, (std::vector<std::string>{"refused", "bad", "good"}));
    queue.pump(publish);
    EXPECT_EQ(client.payloads(), (std::vector<std::string>{"good"}))
        << "a refused value is not retried";
}

}  // namespace
}  // namespace lw
