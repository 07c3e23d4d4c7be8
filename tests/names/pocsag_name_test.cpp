// The name of a POCSAG message from its address and sub-address.
#include "names/pocsag_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "name_file_text.h"

namespace lw {
namespace {

using test::w;

const std::string kRows =
    "1234567,Wehrführer\n"
    "1234567B,Probealarm\n"
    "7654321A,Nur Unteradresse\n"
    "123456*,Bereich 123456\n"
    "1234569B,Unteradresse B\n"
    "2222222,Gleich\n"
    "2222222A,Gleich\n"
    "3333333?,Jede Unteradresse\n"
    "44444??,Gruppe 44444\n"
    "444444?A,Gruppe 444444 A\n";

TEST(PocsagName, JoinsAddressAndSubAddressNames) {
    const AliasTable table = test::aliasTable(AliasKind::Pocsag, kRows);
    ASSERT_EQ(table.size(), 10u);
    struct Case {
        const char* address;
        char letter;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"1234567", 'B', w("Wehrführer Probealarm")},
        {"1234567", 'b', w("Wehrführer Probealarm")},
        {"1234567", 'C', w("Wehrführer")},
        // Only A-D are sub-addresses: anything else names the address alone.
        {"1234567", 'E', w("Wehrführer")},
        {"1234567", '\0', w("Wehrführer")},
        {"7654321", 'A', "Nur Unteradresse"},
        {"7654321", 'B', std::nullopt},
        {"9999999", 'A', std::nullopt},
        // A key with '*' names the address, with or without a letter in the message ...
        {"1234568", 'B', "Bereich 123456"},
        {"1234568", '\0', "Bereich 123456"},
        // ... and stays the address name beside a sub-address name.
        {"1234569", 'B', "Bereich 123456 Unteradresse B"},
        {"2222222", 'A', "Gleich"},
        {"3333333", 'D', "Jede Unteradresse"},
        {"3333333", 'x', std::nullopt},
        {"4444455", 'A', "Gruppe 44444"},
        {"4444445", 'A', "Gruppe 44444 Gruppe 444444 A"},
        // An address of another length never takes a sub-address name.
        {"444444", 'A', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " letter " + std::to_string(c.letter));
        EXPECT_EQ(pocsagName(table, c.address, c.letter), c.name);
    }
}

}  // namespace
}  // namespace lw
