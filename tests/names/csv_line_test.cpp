/*
 * Runs splitCsvLine over a table of single lines and compares both possible outcomes, the fields
 * and the error text. Each LineCase carries a line, its separator and what must come back, and one
 * parameterised test serves them all. A line that is refused must yield its message and no fields.
 */
#include "names/csv_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lw {
namespace {

struct LineCase {
    const char* name;
    std::string line;
    std::vector<std::string> fields;
    std::string problem;
    // Last and with a default, so that comma cases can leave it out.
    char separator = ',';
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitCsvLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SplitCsvLine, CutsIntoFields) {
    const Result<std::vector<std::string>> split =
        splitCsvLine(GetParam().line, GetParam().separator);
    // Both checks run for each case: a failed split counts as no fields, a successful one as an
    // empty problem. The result is dereferenced only after ok().
    EXPECT_EQ(split.ok() ? *split : std::vector<std::string>{}, GetParam().fields);
    EXPECT_EQ(split.ok() ? std::string() : split.error(), GetParam().problem);
}

const char* const kUnclosed = "Anführungszeichen nicht geschlossen";
const char* const kAfterQuote = "Text nach dem schließenden Anführungszeichen";

// Inside quotes a doubled quote is one character, so `"ab""` never closes. A quote after other
// text is ordinary, as in `2"3"`. Blanks are dropped around a quoted field but kept in an unquoted
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCsvLine,
    ::testing::Values(
        LineCase{"Plain", "12345,FF Musterstadt", {"12345", "FF Musterstadt"}, ""},
        LineCase{"BlanksKeptForTheCaller", " 12345 , a b ", {" 12345 ", " a b "}, ""},
        LineCase{"EmptyFields", ",,", {"", "", ""}, ""},
        LineCase{"OneField", "12345", {"12345"}, ""},
        LineCase{"QuotedWithComma", "1,\"a, b\"", {"1", "a, b"}, ""},
        LineCase{"DoubledQuotes", "1,\"Sagt \"\"Hallo\"\"\"", {"1", "Sagt \"Hallo\""}, ""},
        LineCase{"OnlyADoubledQuote", "1,\"\"\"\"", {"1", "\""}, ""},
        LineCase{"EmptyQuoted", "1,\"\"", {"1", ""}, ""},
        LineCase{"QuotedKey", "\"12345\",a", {"12345", "a"}, ""},
        LineCase{"BlanksAroundQuotes", " \"1\" ,\t\"a\"  ", {"1", "a"}, ""},
        LineCase{"QuoteInsideUnquotedTakenAsItIs", "1,2\"3\"", {"1", "2\"3\""}, ""},
        LineCase{"QuotedThenMoreFields", "\"a,b\",\"c\",d", {"a,b", "c", "d"}, ""},
        LineCase{"Unclosed", "1,\"abc", {}, kUnclosed},
        LineCase{"UnclosedAfterDoubledQuote", "1,\"ab\"\"", {}, kUnclosed},
        LineCase{"TextAfterClosingQuote", "1,\"a\"b", {}, kAfterQuote},
        LineCase{"QuotedKeyWithTextBehind", "\"1\"2,a", {}, kAfterQuote},
        LineCase{"SemicolonKeepsCommas", "zvei;1,2; a ", {"zvei", "1,2", " a "}, "", ';'},
        LineCase{"QuotedSemicolon", "a;\"b;c\";d", {"a", "b;c", "d"}, "", ';'},
        LineCase{"TextAfterQuoteBeforeSemicolon", "\"a\",b;c", {}, kAfterQuote, ';'}));

}  // namespace
}  // namespace lw
