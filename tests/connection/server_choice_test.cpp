// The second server's address from leitwerk.ini, and which server each attempt goes to.
#include "connection/server_choice.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "connection/server_address.h"

namespace lw {
namespace {

// Checks the way from a configured address to the server an attempt uses, without any socket.
// parseServerAddress() is run over accepted and refused texts, configuredSecondServer() adds the
// report of a bad value, and ServerChoice is fed the outcome of each attempt and asked where the
// next one goes. ServerChoice keeps state between calls, so the order of outcomes decides the
// result.
struct ServerAddressCase {
    const char* name;
    std::string text;
    std::optional<std::string> shown;  // nullopt: refused
    std::uint32_t hostOrder = 0;
    std::uint16_t port = 0;
};

TEST(ParseServerAddressTest, Cases) {
    const ServerAddressCase cases[] = {
        {"lan", "192.168.1.20:4000", "192.168.1.20:4000", 0xC0A80114, 4000},
        {"blanks at both ends", "  10.0.0.1:23 ", "10.0.0.1:23", 0x0A000001, 23},
        {"port with leading zeros shown plain", "10.0.0.1:0023", "10.0.0.1:23", 0x0A000001, 23},
        {"highest port", "127.0.0.1:65535", "127.0.0.1:65535", 0x7F000001, 65535},
        {"no port", "10.0.0.1", std::nullopt},
        {"empty port", "10.0.0.1:", std::nullopt},
        {"port zero", "10.0.0.1:0", std::nullopt},
        {"port too big", "10.0.0.1:65536", std::nullopt},
        {"no address", ":4000", std::nullopt},
        {"host name", "funkwart.local:4000", std::nullopt},
        {"broadcast", "255.255.255.255:4000", std::nullopt},
        {"blank before colon", "10.0.0.1 :4000", std::nullopt},
        {"blank after colon", "10.0.0.1: 4000", std::nullopt},
        {"two colons", "10.0.0.1:40:00", std::nullopt},
        {"IPv6", "[::1]:4000", std::nullopt},
        {"line end inside", "10.0.0.1:40\n00", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseServerAddress(c.text);
        // Must be an ASSERT: it ends the test on a mismatch, so *c.shown below is not read from an
        // empty optional.
        ASSERT_EQ(parsed.has_value(), c.shown.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->text, *c.shown);
            // The parsed address is in network byte order, hence htonl on the expected value.
            EXPECT_EQ(parsed->address, htonl(c.hostOrder));
            EXPECT_EQ(parsed->port, c.port);
        }
    }
}

// An empty value is no second server and no problem; one that is not valid is reported in the
// form of leitwerk.ini's other problems, its control characters blanked.
TEST(ConfiguredSecondServerTest, EmptyIsNoneAndInvalidIsReported) {
    std::vector<std::string> problems;
    EXPECT_EQ(configuredSecondServer("  ", problems), std::nullopt);
    EXPECT_TRUE(problems.empty());
    // A valid value must leave the list of problems untouched, which the next line checks.
    EXPECT_EQ(configuredSecondServer("10.0.0.2:4000", problems)->text, "10.0.0.2:4000");
    EXPECT_TRUE(problems.empty());
    // The escape character becomes one blank in the report, so "server2\x1b[2J" reads "server2
    // [2J".
    EXPECT_EQ(configuredSecondServer("server2\x1b[2J:4000", problems), std::nullopt);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "leitwerk.ini [Verbindung] Ersatzserver=server2 [2J:4000 ist ung\xC3\xBCltig "
              "(IPv4-Adresse:Port, z. B. 192.168.1.20:4000), es gibt keinen Ersatzserver");
}

// 'F'/'S': the server an attempt goes to; after each attempt, 'x' it failed, 'o' it logged in.
struct ChoiceCase {
    const char* name;
    bool second;
    // One character for each attempt, so outcomes and servers have the same length. In
    // "xxxxxxxoxxxx" three failures move to S, three more back to F, and the seventh, now
    // alternating, moves at once to S. The login there ends the alternation, so S keeps the next
    // three attempts and only the twelfth goes to F.
    std::string outcomes;
    std::string servers;
};

TEST(ServerChoiceTest, WhichServerEachAttemptGoesTo) {
    const ChoiceCase cases[] = {
        {"without a second server the first for ever", false, "xxxxxxxx", "FFFFFFFF"},
        {"three failures move to the second", true, "xxxo", "FFFS"},
        {"two failures and a login stay on the first", true, "xxoxxxo", "FFFFFFS"},
        {"both failing alternate", true, "xxxxxxxxxx", "FFFSSSFSFS"},
        {"a login ends the alternation", true, "xxxxxxxoxxxx", "FFFSSSFSSSSF"},
        {"the second fails thrice after a login there", true, "xxxoxxxo", "FFFSSSSF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerChoice choice;
        choice.setSecondAvailable(c.second);
        std::string servers;
        for (const char outcome : c.outcomes) {
            // The server is read before the outcome is reported, since the report may already move
            // the choice to the other server for the next attempt.
            servers += choice.onSecond() ? 'S' : 'F';
            if (outcome == 'x') {
                choice.attemptFailed();
            } else {
                choice.loggedIn();
            }
        }
        EXPECT_EQ(servers, c.servers);
    }
}

// Back on the first server after a trial, its failures count from nothing again.
TEST(ServerChoiceTest, BackToFirstStartsAFreshRun) {
    ServerChoice choice;
    choice.setSecondAvailable(true);
    // Three failures on the first server and three on the second bring the choice back to the
    // first, now alternating, so the single failure after the loop is enough to move it to the
    // second.
    for (int i = 0; i < 6; ++i) {
        choice.attemptFailed();
    }
    ASSERT_TRUE(choice.alternating());
    choice.attemptFailed();
    ASSERT_TRUE(choice.onSecond());
    choice.loggedIn();
    choice.backToFirst();
    EXPECT_FALSE(choice.onSecond());
    EXPECT_FALSE(choice.alternating());
    // The result is false for two failures and true for the third, the one that moves to the
    // second server in the table above. A count left over from before would bring the true
    // earlier.
    EXPECT_FALSE(choice.attemptFailed());
    EXPECT_FALSE(choice.attemptFailed());
    EXPECT_TRUE(choice.attemptFailed());
}

}  // namespace
}  // namespace lw
