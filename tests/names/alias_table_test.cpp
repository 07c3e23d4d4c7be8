// Which row of an alias file names a key: exact keys, wildcards, the most specific match.
#include "names/alias_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "alias_scan.h"
#include "name_file_text.h"

namespace lw {
namespace {

using test::aliasTable;

// One lookup in a small table. `rows` holds data lines without a header, because aliasTable puts
// the one for `kind` in front; `found` is the expected description, or nullopt where the key must
// match no row.
struct MatchCase {
    const char* name;
    AliasKind kind;
    std::string rows;
    std::string key;
    std::optional<std::string> found;
};

// GoogleTest finds this through argument-dependent lookup and so names the case in a failure;
// without it, the struct would be printed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class AliasMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AliasMatch, FindsTheMostSpecificRow) {
    const MatchCase& c = GetParam();
    // The rows pass through the file reader first, so a case covers the parsing of its keys as
    // well as the lookup.
    EXPECT_EQ(aliasTable(c.kind, c.rows).find(c.key), c.found);
}

constexpr AliasKind kZvei = AliasKind::Zvei;
constexpr AliasKind kFms = AliasKind::Fms;
constexpr AliasKind kPocsag = AliasKind::Pocsag;
constexpr std::nullopt_t kNone = std::nullopt;

// Keys must agree over their whole length: 12345 does not name 123456, nor 1234567 the key
// 1234567B. Letter case makes no difference, whichever side has the small letters.
INSTANTIATE_TEST_SUITE_P(
    Exact, AliasMatch,
    ::testing::Values(
        MatchCase{"Exact", kZvei, "12345,A\n12346,B\n", "12346", "B"},
        MatchCase{"NoRow", kZvei, "12345,A\n", "12346", kNone},
        MatchCase{"EmptyTable", kZvei, "", "12345", kNone},
        MatchCase{"LongerKeyIsNotAMatch", kZvei, "12345,A\n", "123456", kNone},
        MatchCase{"FmsLowerCaseRowUpperCaseKey", kFms, "6542abcd,W\n", "6542ABCD", "W"},
        MatchCase{"FmsUpperCaseRowLowerCaseKey", kFms, "6542ABCD,W\n", "6542abcd", "W"},
        MatchCase{"PocsagLetterOfEitherCase", kPocsag, "1234567b,S\n", "1234567B", "S"},
        MatchCase{"PocsagAddressIsNotAddressWithLetter", kPocsag, "1234567,A\n", "1234567B",
                  kNone}));

// A question mark needs exactly one character, so 1234? misses 1234. A star takes whatever is
// left, even nothing: 1234567* still finds 1234567.
INSTANTIATE_TEST_SUITE_P(
    Wildcards, AliasMatch,
    ::testing::Values(
        MatchCase{"QuestionMarkIsOneCharacter", kZvei, "12?45,Q\n", "12745", "Q"},
        MatchCase{"QuestionMarkNeedsACharacter", kZvei, "1234?,Q\n", "1234", kNone},
        MatchCase{"QuestionMarkOnlyItsPosition", kZvei, "12?45,Q\n", "12746", kNone},
        MatchCase{"StarIsTheRest", kZvei, "12*,S\n", "12999", "S"},
        MatchCase{"StarKeepsItsStart", kZvei, "12*,S\n", "13999", kNone},
        MatchCase{"StarAlone", kZvei, "*,Alle\n", "99999", "Alle"},
        MatchCase{"FmsStarOfEitherCase", kFms, "6a4*,W\n", "6A421234", "W"},
        MatchCase{"PocsagStarCoversTheLetter", kPocsag, "123456*,S\n", "1234567C", "S"},
        MatchCase{"PocsagStarCoversNoLetter", kPocsag, "1234567*,S\n", "1234567", "S"},
        MatchCase{"PocsagQuestionMarkForTheLetter", kPocsag, "1234567?,S\n", "1234567D", "S"}));

// The ranking, in order: more fixed characters, no star, the longer fixed start, the earlier row.
// 1234* and 12?45 both fix four characters, so the one without a star wins. 1?345 and 123?5 also
// fix four, and their starts of one and three characters decide. 1?3?5 and 1?34? are equal in all
// of this, so swapping the rows swaps the result.
INSTANTIATE_TEST_SUITE_P(
    MostSpecific, AliasMatch,
    ::testing::Values(
        MatchCase{"ExactBeforeEarlierWildcard", kZvei, "12?45,Q\n12345,E\n", "12345", "E"},
        MatchCase{"MoreFixedCharacters", kZvei, "1????,1\n12???,2\n", "12345", "2"},
        MatchCase{"StarFixingMoreBeatsQuestionMarks", kZvei, "?????,Q\n1234*,S\n", "12345", "S"},
        MatchCase{"AtEqualCountNoStarWins", kZvei, "1234*,S\n12?45,Q\n", "12345", "Q"},
        MatchCase{"LongerFixedStart", kZvei, "1?345,Kurz\n123?5,Lang\n", "12345", "Lang"},
        MatchCase{"LongerFixedStartAlsoFirst", kZvei, "123?5,Lang\n1?345,Kurz\n", "12345", "Lang"},
        MatchCase{"LongerStarStart", kZvei, "1*,Kurz\n123*,Lang\n", "12345", "Lang"},
        MatchCase{"TieGoesToTheEarlierRow", kZvei, "1?3?5,Erste\n1?34?,Zweite\n", "12345", "Erste"},
        MatchCase{"TieGoesToTheEarlierRowReversed", kZvei, "1?34?,Zweite\n1?3?5,Erste\n", "12345",
                  "Zweite"},
        MatchCase{"LessSpecificWhenTheOtherDoesNotMatch", kZvei, "1234*,S\n12?46,Q\n", "12345",
                  "S"},
        MatchCase{"FmsExactOverStar", kFms, "6542*,Wache\n65421234,HLF\n", "65421234", "HLF"}));

struct KindForm {
    AliasKind kind;
    std::size_t length;  // of a full key
    // Few, so that many keys meet the same codes.
    std::string_view characters;
    // Drawn from at the last position of a full-length key, which for POCSAG is the letter; a key
    // one character shorter ends in `characters` instead.
    std::string_view lastCharacters;
};

// Random tables full of overlapping wildcards, looked up with random keys of every length
// near the kind's, in either case, with characters no key holds: the index must find what
// a scan of every row finds, ties included, and tell duplicates and their place alike.
TEST(AliasTableIndex, FindsWhatAScanOfEveryRowFinds) {
    const KindForm forms[] = {{AliasKind::Zvei, 5, "129", "129"},
                              {AliasKind::Fms, 8, "6Ab", "6Ab"},
                              {AliasKind::Pocsag, 8, "17", "aB"}};
    // The fixed seed gives the same engine output on each run, so a failure can be repeated with
    // the same standard library.
    std::mt19937 random(20101213);
    // Yields 0 to n - 1. n must not be 0, since n - 1 would wrap around.
    const auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (const KindForm& form : forms) {
        for (const std::size_t rows : {1, 10, 300, 3000}) {
            SCOPED_TRACE(std::to_string(rows) + " rows of kind " +
                         std::to_string(static_cast<int>(form.kind)));
            AliasTable table;
            test::AliasScan scan;
            std::vector<std::string> added;
            for (std::size_t r = 0; r < rows; ++r) {
                std::string text;
                const std::size_t length = form.length - pick(2);
                for (std::size_t i = 0; i < length; ++i) {
                    const std::string_view from =
                        i + 1 == form.length ? form.lastCharacters : form.characters;
                    text += pick(3) == 0 ? '?' : from[pick(from.size())];
                }
                if (pick(4) == 0) {
                    // Keeps 0 to length - 1 characters, so the star replaces at least one and the
                    // text never grows: 12912 cut to three becomes 129*, cut to none a lone star.
                    text.resize(pick(length));
                    text += '*';
                }
                const std::optional<AliasKey> key = AliasKey::parse(text, form.kind);
                if (!key) {
                    continue;
                }
                // The row number makes descriptions unique, so comparing descriptions later shows
                // which row was found, even in a tie.
                const std::string description = "Zeile " + std::to_string(r);
                // Asked before add, while the table must still know exactly the keys in `added`.
                const std::optional<std::size_t> earlier = table.indexOf(*key);
                const auto same = std::find(added.begin(), added.end(), key->text());
                ASSERT_EQ(earlier.has_value(), same != added.end()) << key->text();
                if (earlier) {
                    // `added` skips refused and duplicate draws, so a key's position there, not
                    // its draw number r, is the index the table must report.
                    EXPECT_EQ(*earlier, static_cast<std::size_t>(same - added.begin()));
                }
                ASSERT_EQ(table.add(*key, description), !earlier) << key->text();
                if (!earlier) {
                    // A duplicate goes into neither list, as the table must refuse it too;
                    // otherwise positions and ties would drift apart from here on.
                    scan.add(*key, description);
                    added.push_back(key->text());
                }
            }
            ASSERT_EQ(table.size(), added.size());
            // Wildcard signs in the key looked up, a letter outside the drawn sets, and a byte
            // that is negative where char is signed.
            const std::string odd = "?*x\xFC";
            for (int k = 0; k < 500; ++k) {
                std::string key;
                // From two characters short to one too long: 3 to 6 for ZVEI, 6 to 9 for the other
                // two kinds.
                const std::size_t length = form.length - 2 + pick(4);
                for (std::size_t i = 0; i < length; ++i) {
                    const std::string_view from = pick(20) == 0          ? std::string_view(odd)
                                                  : i + 1 == form.length ? form.lastCharacters
                                                                         : form.characters;
                    char c = from[pick(from.size())];
                    if (pick(2) == 0 && c >= 'A' && c <= 'Z') {
                        c = static_cast<char>(c - 'A' + 'a');
                    }
                    key += c;
                }
                // A filter can rule out the best match, so the index must then come up with the
                // next best row that passes, or with none.
                for (const AliasTable::KeyFilter use :
                     {test::anyKey, test::openKey, test::sevenCharacters}) {
                    ASSERT_EQ(table.find(key, use), scan.find(key, use)) << "key " << key;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lw
