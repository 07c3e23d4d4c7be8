// The extra line behind an alarm: names from the alias files, FMS status texts, and nothing
// at all when they are switched off.
#include "alarms/name_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "names/alias_file.h"

namespace lw {
namespace {

// Parses small alias files held in strings, so the lookups run on what readAliasFile yields. 12345
// is an exact ZVEI code, while 9* has to match codes such as 98765.
std::shared_ptr<const NameTables> tables() {
    auto t = std::make_shared<NameTables>();
    t->zvei = readAliasFile("zvei,description\n12345,FF Musterstadt Vollalarm\n9*,Sirenenprobe\n",
                            AliasKind::Zvei, "zvei.csv")
                  .table;
    // The address is in lower case here and in capitals in the messages below, so the FMS names
    // are found only if case makes no difference.
    t->fms =
        readAliasFile("fms,description\n6542abcd,HLF 20 Musterstadt\n", AliasKind::Fms, "fms.csv")
            .table;
    // A bare number names the address, a number with a letter names one sub-address. Function
    // digit 1 stands for B, so 1234567 with function 1 finds both Wehrführung and Einsatz; with
    // function 3, which is D, only Wehrführung is left.
    t->pocsag = readAliasFile(
                    "ric,description\n1234567,Wehrführung\n1234567B,Einsatz\n"
                    "7654321C,Probealarm\n",
                    AliasKind::Pocsag, "poc.csv")
                    .table;
    return t;
}

const std::string kZvei = "300:2010-12-13 1 12345 1\r\n";
// The digit after the address is the status and the one after the three blanks is the direction.
// Both choose the status text.
const std::string kFmsFromVehicle = "310:2010-12-13 1 6542ABCD 3   0 0\r\n";
const std::string kFmsToVehicle = "310:2010-12-13 1 6542ABCD 2   1 0\r\n";
const std::string kFmsUnnamed = "310:2010-12-13 1 11111111 6   0 0\r\n";

struct NameCase {
    const char* name;
    bool names;
    bool statusTexts;
    std::string message;
    // Holds nullopt when no extra line may appear, which the comparison keeps apart from a line
    // without text.
    std::optional<std::string> line;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class NameLineCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameLineCases, ExtraLine) {
    const NameCase& c = GetParam();
    const NameDisplay display{tables(), c.names, c.statusTexts};
    std::optional<std::string> line;
    if (c.message.starts_with("300")) {
        line = zveiNameLine(display, c.message);
    } else if (c.message.starts_with("310")) {
        line = fmsNameLine(display, c.message);
    } else {
        line = pocsagNameLine(display, c.message);
    }
    EXPECT_EQ(line, c.line);
}

// In the expected lines ü is the single byte FC. Some literals are split right after it because a
// hex escape takes in every hex digit that follows: the b of "bernommen" would become part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameLineCases,
    ::testing::Values(
        NameCase{"ZveiNamed", true, true, kZvei, "     FF Musterstadt Vollalarm"},
        NameCase{"ZveiByWildcard", true, true, "300:2010-12-13 1 98765 2", "     Sirenenprobe"},
        NameCase{"ZveiUnnamed", true, true, "300:2010-12-13 1 55555 1", std::nullopt},
        NameCase{"ZveiNamesOff", false, true, kZvei, std::nullopt},
        NameCase{"FmsNameAndStatus", true, true, kFmsFromVehicle,
                 "     HLF 20 Musterstadt: Einsatz \xFC"
                 "bernommen"},
        NameCase{"FmsOtherDirectionOtherText", true, true, kFmsToVehicle,
                 "     HLF 20 Musterstadt: Einr\xFC"
                 "cken/Abbruch"},
        NameCase{"FmsNameOnly", true, false, kFmsFromVehicle, "     HLF 20 Musterstadt"},
        NameCase{"FmsStatusOnlyWhenUnnamed", true, true, kFmsUnnamed, "     Nicht einsatzbereit"},
        NameCase{"FmsStatusOnlyWhenNamesOff", false, true, kFmsFromVehicle,
                 "     Einsatz \xFC"
                 "bernommen"},
        NameCase{"FmsBothOff", false, false, kFmsFromVehicle, std::nullopt},
        NameCase{"FmsShortMessage", true, true, "310:2010-12-13 1 6542ABCD",
                 "     HLF 20 Musterstadt"},
        NameCase{"PocsagAddressAndSubAddress", true, true, "320:2010-12-13 1 1234567 1 ",
                 "     Wehrf\xFChrung Einsatz"},
        NameCase{"PocsagAddressOnly", true, true, "320:2010-12-13 1 1234567 3 ",
                 "     Wehrf\xFChrung"},
        NameCase{"PocsagSubAddressOnly", true, true, "320:2010-12-13 1 7654321 2 ",
                 "     Probealarm"},
        NameCase{"PocsagUnnamed", true, true, "320:2010-12-13 1 7654321 0 ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Both switches are on here, so the missing tables alone suppress the line. That includes the FMS
// status text, which needs no alias entry when tables are present.
TEST(NameLines, NothingWithoutTables) {
    const NameDisplay none{nullptr, true, true};
    EXPECT_EQ(zveiNameLine(none, kZvei), std::nullopt);
    EXPECT_EQ(fmsNameLine(none, kFmsFromVehicle), std::nullopt);
    EXPECT_EQ(pocsagNameLine(none, "320:2010-12-13 1 1234567 1 "), std::nullopt);
}

}  // namespace
}  // namespace lw
