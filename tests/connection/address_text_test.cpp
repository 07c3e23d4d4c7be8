/*
 * Checks the strict reading of the two connection fields, address and port, from text. Both tests
 * run a table in which a row either names the value expected or holds nullopt for a refusal.
 * Addresses are written in host order in the table and converted before the comparison, as the
 * parser returns network order.
 */
#include "connection/address_text.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lw {
namespace {

struct AddressCase {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> hostOrder;  // expected value before conversion
};

TEST(ParseIpv4AddressTest, Cases) {
    // Stricter than inet_aton, which takes short forms such as 127.1 and reads a leading zero as
    // octal. Here 010 is ten, a part has at most three digits, and blanks are dropped at the ends
    // but a tab is not.
    const AddressCase cases[] = {
        {"loopback", "127.0.0.1", 0x7F000001},
        {"lan", "192.168.1.20", 0xC0A80114},
        {"zeros", "0.0.0.0", 0x00000000},
        {"broadcast is still text", "255.255.255.255", 0xFFFFFFFF},
        {"blanks at both ends", "  10.0.0.1 ", 0x0A000001},
        {"leading zeros read as decimal", "010.001.000.099", 0x0A010063},
        {"part above 255", "192.168.1.256", std::nullopt},
        {"four digit part", "0010.0.0.1", std::nullopt},
        {"three parts", "10.0.1", std::nullopt},
        {"five parts", "10.0.0.1.5", std::nullopt},
        {"trailing dot", "10.0.0.1.", std::nullopt},
        {"leading dot", ".10.0.0.1", std::nullopt},
        {"empty part", "10..0.1", std::nullopt},
        {"blank inside", "10.0. 0.1", std::nullopt},
        {"tab at end", "10.0.0.1\t", std::nullopt},
        {"sign", "10.0.0.+1", std::nullopt},
        {"hex part", "0x7f.0.0.1", std::nullopt},
        {"short form", "127.1", std::nullopt},
        {"single number", "2130706433", std::nullopt},
        {"host name", "localhost", std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks only", "   ", std::nullopt},
        {"embedded NUL", std::string("10.0.0.1\0", 9), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = parseIpv4Address(c.text);
        // An assertion, so that neither optional is read below when only one of them has a value.
        ASSERT_EQ(result.has_value(), c.hostOrder.has_value());
        if (result) {
            EXPECT_EQ(*result, htonl(*c.hostOrder));
        }
    }
}

struct PortCase {
    const char* name;
    std::string text;
    std::optional<std::uint16_t> port;
};

TEST(ParsePortTextTest, Cases) {
    // 74869 is 65536 + 9333, so a reader that cut the number to 16 bits would take it for the
    // default port. The number of digits is no limit: sixteen of them still give 80.
    const PortCase cases[] = {
        {"default", "9333", 9333},
        {"lowest", "1", 1},
        {"highest", "65535", 65535},
        {"blanks at both ends", "  9333  ", 9333},
        {"leading zeros", "009333", 9333},
        {"many leading zeros", "0000000000000080", 80},
        {"zero", "0", std::nullopt},
        {"zeros", "000", std::nullopt},
        {"one above highest", "65536", std::nullopt},
        {"would wrap to 9333", "74869", std::nullopt},
        {"huge", "99999999999999999999", std::nullopt},
        {"fraction", "9333.5", std::nullopt},
        {"comma fraction", "9333,5", std::nullopt},
        {"plus sign", "+9333", std::nullopt},
        {"minus sign", "-1", std::nullopt},
        {"blank inside", "93 33", std::nullopt},
        {"letters", "port", std::nullopt},
        {"digits then letters", "9333a", std::nullopt},
        {"exponent", "1e3", std::nullopt},
        {"empty", "", std::nullopt},
        {"blanks only", "  ", std::nullopt},
        {"tab", "\t9333", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the optionals covers both outcomes, since nullopt equals only nullopt.
        EXPECT_EQ(parsePortText(c.text), c.port);
    }
}

}  // namespace
}  // namespace lw
