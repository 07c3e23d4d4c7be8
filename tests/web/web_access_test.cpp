// Access to the web server without a network: the token's comparison, the slowing down of
// guesses per address and the bounds of what is kept.
#include "web/web_access.h"

#include <gtest/gtest.h>

namespace lw {
namespace {

TEST(WebAccess, TokenMatchesOnlyExactly) {
    WebAccess access("ein-langer-geheimer-token-42");
    EXPECT_FALSE(access.open());
    EXPECT_TRUE(access.tokenMatches("ein-langer-geheimer-token-42"));
    for (const char* wrong : {"", "ein-langer-geheimer-token-4", "ein-langer-geheimer-token-420",
                              "EIN-LANGER-GEHEIMER-TOKEN-42"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(access.tokenMatches(wrong));
    }
    // Without a token nothing matches, not even nothing.
    EXPECT_FALSE(WebAccess("").tokenMatches(""));
}

TEST(WebAccess, GuessesWaitLongerAndLongerPerAddress) {
    WebAccess access("ein-langer-geheimer-token-42");
    for (int i = 0; i < WebAccess::kFreeFailures - 1; ++i) {
        access.failed("10.0.0.1", 0);
        EXPECT_FALSE(access.waiting("10.0.0.1", 0));
    }
    access.failed("10.0.0.1", 0);
    EXPECT_EQ(access.waiting("10.0.0.1", 0), WebAccess::kFirstWaitMs);
    EXPECT_FALSE(access.waiting("10.0.0.2", 0)) << "another address is not held";
    access.failed("10.0.0.1", 1000);
    EXPECT_EQ(access.waiting("10.0.0.1", 1000), 2 * WebAccess::kFirstWaitMs);
    for (int i = 0; i < 40; ++i) {
        access.failed("10.0.0.1", 0);
    }
    EXPECT_EQ(access.waiting("10.0.0.1", 0), WebAccess::kLongestWaitMs);
}

TEST(WebAccess, ManyAddressesKeepTheMemoryBounded) {
    WebAccess access("ein-langer-geheimer-token-42");
    for (int i = 0; i < WebAccess::kFreeFailures; ++i) {
        access.failed("10.0.0.1", 0);
    }
    // A flood of other addresses, one guess each, stays within the bound and does not wash
    // out the held one: those that are not held go first.
    for (int i = 0; i < 3 * WebAccess::kMostAddresses; ++i) {
        access.failed("192.168." + QString::number(i / 256) + "." + QString::number(i % 256), 10);
        ASSERT_LE(access.addressesKept(), WebAccess::kMostAddresses);
    }
    EXPECT_TRUE(access.waiting("10.0.0.1", 10).has_value());
}

TEST(WebAccess, SessionsAreRandomAndBounded) {
    WebAccess access("ein-langer-geheimer-token-42");
    const WebAccess::Session first = access.openSession();
    EXPECT_EQ(first.id.size(), 64);
    EXPECT_NE(first.id, first.csrf);
    EXPECT_FALSE(first.id.contains("token"));
    ASSERT_TRUE(access.session(first.id));
    EXPECT_EQ(access.session(first.id)->csrf, first.csrf);
    EXPECT_FALSE(access.session(""));
    EXPECT_FALSE(access.session("erraten"));
    for (int i = 0; i < WebAccess::kMostSessions; ++i) {
        access.openSession();
    }
    EXPECT_FALSE(access.session(first.id)) << "the oldest went";
}

}  // namespace
}  // namespace lw
