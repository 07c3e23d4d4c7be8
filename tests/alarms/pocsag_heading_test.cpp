/*
 * Checks what is read from the fixed columns of a POCSAG line: the type in the heading, the
 * address line, and the part that carries the text. The helper pocsag() builds well-formed lines
 * in which a test varies one or more fields, while lines that are too short or hold control
 * characters are written out by hand. The date and time in the expected address lines come from
 * kStamp, not from the message.
 */
#include "alarms/pocsag_heading.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "message_text.h"

namespace lw {
namespace {

using namespace std::string_literals;
using test::kStamp;
using test::layout;

// One POCSAG message of `length` characters, CR LF included.
std::string pocsag(std::size_t length, std::string_view function = "3",
                   std::string_view address = "1234567", std::string_view channel = "1") {
    // The CR LF added below accounts for the 2 taken off, so `length` must not be under 2 or the
    // unsigned subtraction wraps. Lengths under 28 come out longer than asked, because layout()
    // grows the line to fit the function digit at position 26.
    std::string line =
        layout(length - 2, {{1, "320:"}, {16, channel}, {18, address}, {26, function}});
    return line + "\r\n";
}

struct LengthCase {
    const char* name;
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
    std::size_t length;
    std::string heading;
};

class PocsagTypeTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PocsagTypeTest, TypeFollowsLength) {
    const std::string line = pocsag(GetParam().length);
    // Stops the test if layout() had to grow the line, since the type would then be judged on
    // another length than the case names.
    ASSERT_EQ(line.size(), GetParam().length);
    EXPECT_EQ(pocsagHeading(line, kStamp).heading, GetParam().heading);
    // The length counts as with CR LF however the line was ended.
    const std::string content = line.substr(0, line.size() - 2);
    // With the Beep case the content has 27 characters, so this line has 28 and the bare one below
    // 27; both must still count as 29.
    EXPECT_EQ(pocsagHeading(content + "\n", kStamp).heading, GetParam().heading) << "LF alone";
    EXPECT_EQ(pocsagHeading(content, kStamp).heading, GetParam().heading) << "no line end";
}

// The lengths sit right at the borders: 29 is Beep and 39 is Num, but 30 and 40 leave the brackets
// empty, and 41 is already Alpha.
INSTANTIATE_TEST_SUITE_P(Cases, PocsagTypeTest,
                         ::testing::Values(LengthCase{"Beep29", 29, "     Pocsag (Beep)"},
                                           LengthCase{"Between30", 30, "     Pocsag ()"},
                                           LengthCase{"Num39", 39, "     Pocsag (Num)"},
                                           LengthCase{"None40", 40, "     Pocsag ()"},
                                           LengthCase{"Alpha41", 41, "     Pocsag (Alpha)"},
                                           LengthCase{"Alpha200", 200, "     Pocsag (Alpha)"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FunctionCase {
    const char* name;
    friend void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }
    std::string function;
    std::string letter;
};

class PocsagFunctionTest : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(PocsagFunctionTest, FunctionDigitBecomesLetter) {
    const std::string line = pocsag(49, GetParam().function);
    EXPECT_EQ(pocsagHeading(line, kStamp).addressLine,
              "SK1: Adr. 1234567/" + GetParam().letter + "         12.03.2011 - 18:05:12");
}

// Digits 0 to 5 map to A to F. The cases above that, 6 and 9, expect the character 1, and a
// character that is no digit counts as 0 and so gives A.
INSTANTIATE_TEST_SUITE_P(
    Cases, PocsagFunctionTest,
    ::testing::Values(FunctionCase{"Zero", "0", "A"}, FunctionCase{"One", "1", "B"},
                      FunctionCase{"Two", "2", "C"}, FunctionCase{"Three", "3", "D"},
                      FunctionCase{"Four", "4", "E"}, FunctionCase{"Five", "5", "F"},
                      FunctionCase{"Six", "6", "1"}, FunctionCase{"Nine", "9", "1"},
                      FunctionCase{"NotADigit", "x", "A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PocsagHeading, AddressLineFields) {
    const std::string line = pocsag(29, "2", "0000001", "7");
    const PocsagHeading heading = pocsagHeading(line, kStamp);
    // Addresses of six leading zeros are shown like any other.
    EXPECT_EQ(heading.addressLine, "SK7: Adr. 0000001/C         12.03.2011 - 18:05:12");
    // Zero-based position: 10 characters up to the address, 7 digits, 2 for "/C" and 9 blanks make
    // 28. The address is not padded, so a shorter one moves the date to the left.
    EXPECT_EQ(heading.addressLine.find(kStamp.date), 28U);
}

struct AddressCase {
    const char* name;
    friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
    std::string line;
    std::string addressLine;
};

class PocsagAddressLineTest : public ::testing::TestWithParam<AddressCase> {};

// Neither the line end of a short message nor a control character in a field may reach the
// address line, where it would break the line in AW.dat.
TEST_P(PocsagAddressLineTest, HoldsNoControlCharacter) {
    EXPECT_EQ(pocsagHeading(GetParam().line, kStamp).addressLine,
              GetParam().addressLine + "         12.03.2011 - 18:05:12");
}

// A line end that closes the message is cut off, but control characters inside the address each
// become one blank, so later columns keep their place: 12, CR, LF, 567 fills positions 18 to 24
// and reads "12  567", with the function still at 26. The s suffix keeps the NUL in the string,
// and the literal is split after it because \0 followed by 4 would be read as one octal escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, PocsagAddressLineTest,
    ::testing::Values(
        AddressCase{"ShortAddressWithCrLf", "320:2010-12-13 1 12\r\n", "SK1: Adr. 12/A"},
        AddressCase{"ShortAddressWithLf", "320:2010-12-13 1 123\n", "SK1: Adr. 123/A"},
        AddressCase{"EndsAfterFunction", "320:2010-12-13 4 1234567 2\n", "SK4: Adr. 1234567/C"},
        AddressCase{"NulAndTabInAddress", "320:2010-12-13 1 12\0"s + "4\t67 3\r\n",
                    "SK1: Adr. 12 4 67/D"},
        AddressCase{"CrLfInAddress", "320:2010-12-13 1 12\r\n567 3 41\r\n", "SK1: Adr. 12  567/D"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PocsagHeading, ChannelNotADigitIsZero) {
    EXPECT_EQ(pocsagHeading(pocsag(29, "0", "1234567", "-"), kStamp).addressLine.substr(0, 4),
              "SK0:");
}

// Fields past the end take their defaults: channel 0, an empty address and function letter A.
TEST(PocsagHeading, ShortLineReadsNothingBeyondItsEnd) {
    const PocsagHeading heading = pocsagHeading("320:", kStamp);
    EXPECT_EQ(heading.heading, "     Pocsag ()");
    EXPECT_EQ(heading.addressLine, "SK0: Adr. /A         12.03.2011 - 18:05:12");
}

// The first 27 characters of the built line are everything before the text, so whatever is
// appended to them starts at character 28. Only the line end is removed: the CR between 41 and 42
// stays. A line that ends before character 28 gives an empty text.
TEST(PocsagTextPart, FromCharacter28ToTheLineEnd) {
    const std::string line = pocsag(29);
    EXPECT_EQ(pocsagTextPart(line), "");
    EXPECT_EQ(pocsagTextPart(line.substr(0, 27) + "4142\r\n"), "4142");
    EXPECT_EQ(pocsagTextPart(line.substr(0, 27) + "4142\n"), "4142");
    EXPECT_EQ(pocsagTextPart(line.substr(0, 27) + "4142"), "4142");
    EXPECT_EQ(pocsagTextPart(line.substr(0, 27) + "41\r42\r\n"), "41\r42");
    EXPECT_EQ(pocsagTextPart("320:"), "");
}

}  // namespace
}  // namespace lw
