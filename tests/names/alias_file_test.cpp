// Reading an alias file: header, comments, quotes, encodings, bad rows and limits.
#include "names/alias_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "name_file_text.h"
#include "names/table_file.h"

namespace lw {
namespace {

using test::w;
using ::testing::IsEmpty;

// Runs alias files, given as byte strings, through readAliasFile and checks both results: the
// table, by looking keys up, and the list of problems. One parameterized test serves five groups
// of cases: layout, fields, keys, encodings and limits. Each case carries its file, the keys to
// look up and the messages expected, and helpers build the files that must hit a limit exactly.
// Separate tests at the end cover row counts, the cap on messages and control characters in the
// file name.
struct Lookup {
    std::string key;
    std::optional<std::string> found;
};

// The two kinds of expected text differ in encoding: descriptions in the lookups are compared byte
// for byte and so are written as Windows-1252, while the problems are written as UTF-8 and pass
// through w() before the comparison.
struct FileCase {
    const char* name;
    AliasKind kind;
    std::string bytes;
    std::vector<Lookup> lookups;
    std::vector<std::string> problems;  // UTF-8
};

// GoogleTest finds this by the namespace of FileCase and prints the case name in place of a dump
// of the object.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; it only ties the groups of cases below to the one test body.
class ReadAliasFile : public ::testing::TestWithParam<FileCase> {};

// The problems are compared as a whole list, so their number, order, wording and line numbers all
// count, and a case with an empty list also demands that nothing is reported. A case without
// lookups is decided by its problems alone.
TEST_P(ReadAliasFile, UsesTheGoodRowsAndReportsTheBadOnes) {
    const FileCase& c = GetParam();
    const AliasFile file = readAliasFile(c.bytes, c.kind, aliasFileName(c.kind));
    for (const Lookup& l : c.lookups) {
        SCOPED_TRACE("key " + l.key);
        EXPECT_EQ(file.table.find(l.key), l.found);
    }
    std::vector<std::string> expected;
    for (const std::string& p : c.problems) {
        expected.push_back(w(p));
    }
    EXPECT_EQ(file.problems, expected);
}

constexpr AliasKind kZvei = AliasKind::Zvei;
constexpr AliasKind kFms = AliasKind::Fms;
constexpr AliasKind kPocsag = AliasKind::Pocsag;
// As the expected result of a lookup it means that the key must not be found, either because its
// row was refused or because the whole file was.
constexpr std::nullopt_t kNone = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Layout, ReadAliasFile,
    ::testing::Values(
        FileCase{"HeaderOfAnyCaseWithBlanks",
                 kZvei,
                 " ZVEI ,\tDescription \r\n12345,A\r\n",
                 {{"12345", "A"}},
                 {}},
        FileCase{
            "QuotedHeader", kFms, "\"fms\",\"description\"\n65421234,H\n", {{"65421234", "H"}}, {}},
        FileCase{"WrongHeaderRejectsTheFile",
                 kZvei,
                 "# Alarme\ncode,description\n12345,A\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 2: Kopfzeile muss »zvei,description« lauten; die Datei wird "
                  "nicht verwendet"}},
        FileCase{"HeaderOfAnotherKind",
                 kPocsag,
                 "zvei,description\n1234567,A\n",
                 {{"1234567", kNone}},
                 {"poc.csv Zeile 1: Kopfzeile muss »ric,description« lauten; die Datei wird "
                  "nicht verwendet"}},
        FileCase{"HeaderWithAThirdColumn",
                 kZvei,
                 "zvei,description,x\n12345,A\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 1: Kopfzeile muss »zvei,description« lauten; die Datei wird "
                  "nicht verwendet"}},
        FileCase{"NoHeaderRowsOnly",
                 kZvei,
                 "12345,A\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 1: Kopfzeile muss »zvei,description« lauten; die Datei wird "
                  "nicht verwendet"}},
        FileCase{"EmptyFile", kZvei, "", {{"12345", kNone}}, {}},
        FileCase{"OnlyComments", kZvei, "# nichts\n\n", {{"12345", kNone}}, {}},
        FileCase{"CommentsAndEmptyLinesCountAsLines",
                 kZvei,
                 "# Liste\n\n   # eingerückt\nzvei,description\n\n \t\n#12345,Aus\n12345,An\n"
                 "1234,Kurz\n",
                 {{"12345", "An"}},
                 {"zvei.csv Zeile 9: Schlüssel »1234« ist kein fünfstelliger ZVEI-Code"}},
        FileCase{"LfCrLfAndNoEndAtTheLastLine",
                 kZvei,
                 "zvei,description\r\n11111,A\n22222,B\r\n"
                 "33333,C",
                 {{"11111", "A"}, {"22222", "B"}, {"33333", "C"}},
                 {}},
        FileCase{"LoneCrIsNoLineEnd",
                 kZvei,
                 "zvei,description\n11111,A\r22222\n",
                 {{"11111", "A 22222"}, {"22222", kNone}},
                 {}}));

// A bad row costs only itself; an open quote stops at the end of its line and the next row is
// read. Control characters turn into blanks before trimming, so a description of just \x02 counts
// as missing. Trimming also follows the cut to 80: 79 letters, a blank and "yz" leave 79 letters,
// not a trailing blank. Of two equal keys the first stays, with FMS keys equal regardless of case,
// whereas 1234? beside 12345 is no duplicate.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReadAliasFile,
    ::testing::Values(
        FileCase{"QuotedCommaAndDoubledQuotes",
                 kZvei,
                 "zvei,description\n11111,\"Wache Nord, Halle 2\"\n22222,\"Sagt \"\"Feuer\"\"\"\n",
                 {{"11111", "Wache Nord, Halle 2"}, {"22222", "Sagt \"Feuer\""}},
                 {}},
        FileCase{"QuotedKeyAndBlanksAround",
                 kZvei,
                 "zvei,description\n \"12345\" , \"  A  \" \n",
                 {{"12345", "A"}},
                 {}},
        FileCase{"ControlCharactersBecomeBlanksThenTrimmed",
                 kZvei,
                 "zvei,description\n12345,\tWache\x01Nord\x7F \n",
                 {{"12345", "Wache Nord"}},
                 {}},
        FileCase{"UnclosedQuote",
                 kZvei,
                 "zvei,description\n12345,\"offen\n22222,B\n",
                 {{"12345", kNone}, {"22222", "B"}},
                 {"zvei.csv Zeile 2: Anführungszeichen nicht geschlossen"}},
        FileCase{"TextAfterClosingQuote",
                 kZvei,
                 "zvei,description\n12345,\"a\" b\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 2: Text nach dem schließenden Anführungszeichen"}},
        FileCase{"TooManyFields",
                 kZvei,
                 "zvei,description\n12345,Wache Nord, Halle 2\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 2: 3 Felder statt 2; ein Text mit Komma gehört in "
                  "Anführungszeichen"}},
        FileCase{"NoDescriptionField",
                 kZvei,
                 "zvei,description\n12345\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 2: 1 Feld statt 2"}},
        FileCase{"EmptyDescription",
                 kZvei,
                 "zvei,description\n12345, \"  \"\n22222,\x02\n",
                 {{"12345", kNone}, {"22222", kNone}},
                 {"zvei.csv Zeile 2: Beschreibung fehlt", "zvei.csv Zeile 3: Beschreibung fehlt"}},
        FileCase{"DescriptionCutTo80",
                 kZvei,
                 "zvei,description\n12345," + std::string(79, 'x') + " yz\n",
                 {{"12345", std::string(79, 'x')}},
                 {}},
        FileCase{"DuplicateKeyKeepsTheFirst",
                 kZvei,
                 "zvei,description\n12345,A\n1234?,Q\n"
                 "12345,B\n",
                 {{"12345", "A"}},
                 {"zvei.csv Zeile 4: Schlüssel »12345« steht schon in Zeile 2"}},
        FileCase{"DuplicateFmsKeyOfOtherCase",
                 kFms,
                 "fms,description\n6542abcd,A\n"
                 "6542ABCD,B\n",
                 {{"6542ABCD", "A"}},
                 {"fms.csv Zeile 3: Schlüssel »6542ABCD« steht schon in Zeile 2"}}));

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadAliasFile,
    ::testing::Values(
        FileCase{"ZveiKeys",
                 kZvei,
                 "zvei,description\n12a45,A\n1234,B\n123456,C\n12*45,D\n12345*,E\n*,F\n1?3?5,G\n"
                 "12 45,H\n,I\n",
                 {{"99999", "F"}, {"10305", "G"}},
                 {"zvei.csv Zeile 2: Schlüssel »12a45« ist kein fünfstelliger ZVEI-Code",
                  "zvei.csv Zeile 3: Schlüssel »1234« ist kein fünfstelliger ZVEI-Code",
                  "zvei.csv Zeile 4: Schlüssel »123456« ist kein fünfstelliger ZVEI-Code",
                  "zvei.csv Zeile 5: Schlüssel »12*45«: * steht nur am Ende",
                  "zvei.csv Zeile 6: Schlüssel »12345*« ist kein fünfstelliger ZVEI-Code",
                  "zvei.csv Zeile 9: Schlüssel »12 45« ist kein fünfstelliger ZVEI-Code",
                  "zvei.csv Zeile 10: Schlüssel »« ist kein fünfstelliger ZVEI-Code"}},
        FileCase{"FmsKeys",
                 kFms,
                 "fms,description\n6542ABCG,A\n6542ABC,B\n6542ABCDE,C\n6542abcd,D\n65??*,E\n",
                 {{"6542ABCD", "D"}, {"6599FFFF", "E"}},
                 {"fms.csv Zeile 2: Schlüssel »6542ABCG« ist keine achtstellige FMS-Kennung aus "
                  "Hexziffern",
                  "fms.csv Zeile 3: Schlüssel »6542ABC« ist keine achtstellige FMS-Kennung aus "
                  "Hexziffern",
                  "fms.csv Zeile 4: Schlüssel »6542ABCDE« ist keine achtstellige FMS-Kennung aus "
                  "Hexziffern"}},
        FileCase{"PocsagKeys",
                 kPocsag,
                 "ric,description\n1234567,A\n1234567d,B\n1234567E,C\n123456,D\n12345678,E\n"
                 "1234567A*,F\n123456A,G\n",
                 {{"1234567", "A"}, {"1234567D", "B"}},
                 {"poc.csv Zeile 4: Schlüssel »1234567E« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne",
                  "poc.csv Zeile 5: Schlüssel »123456« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne",
                  "poc.csv Zeile 6: Schlüssel »12345678« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne",
                  "poc.csv Zeile 7: Schlüssel »1234567A*« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne",
                  "poc.csv Zeile 8: Schlüssel »123456A« ist keine siebenstellige Adresse mit "
                  "Unteradresse A–D oder ohne"}},
        FileCase{"LongKeyShownCut",
                 kZvei,
                 "zvei,description\n" + std::string(30, '7') + ",A\n",
                 {},
                 {"zvei.csv Zeile 2: Schlüssel »" + std::string(20, '7') +
                  "…« ist kein fünfstelliger ZVEI-Code"}}));

// A file counts as UTF-8 only if all of it is valid; a byte order mark is dropped but does not
// settle the question, as the Windows-1252 case with a mark shows. Characters without a
// Windows-1252 code and undefined bytes become '?' in descriptions. Literals are split after \xFC
// where a 'd' follows, because the compiler would otherwise read the 'd' as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadAliasFile,
    ::testing::Values(
        FileCase{"Utf8",
                 kZvei,
                 "zvei,description\n12345,Müller „Süd“ – 5 €\n",
                 {{"12345",
                   "M\xFCller \x84S\xFC"
                   "d\x93 \x96 5 \x80"}},
                 {}},
        FileCase{"Utf8WithByteOrderMark",
                 kZvei,
                 "\xEF\xBB\xBFzvei,description\n12345,Süd\n",
                 {{"12345",
                   "S\xFC"
                   "d"}},
                 {}},
        FileCase{"Utf8CharacterWithoutCode",
                 kZvei,
                 "zvei,description\n12345,Bereit ✓\n",
                 {{"12345", "Bereit ?"}},
                 {}},
        FileCase{"Windows1252",
                 kZvei,
                 "zvei,description\n12345,M\xFCller \x84S\xFC"
                 "d\x93\n",
                 {{"12345",
                   "M\xFCller \x84S\xFC"
                   "d\x93"}},
                 {}},
        FileCase{"Windows1252WithByteOrderMark",
                 kZvei,
                 "\xEF\xBB\xBFzvei,description\n12345,S\xFC"
                 "d\n",
                 {{"12345",
                   "S\xFC"
                   "d"}},
                 {}},
        // One byte that is not UTF-8 makes the whole file Windows-1252, its UTF-8 rows too.
        FileCase{"DecidedForTheWholeFile",
                 kZvei,
                 "zvei,description\n11111,Süd\n22222,S\xFC"
                 "d\n",
                 {{"11111",
                   "S\xC3\xBC"
                   "d"},
                  {"22222",
                   "S\xFC"
                   "d"}},
                 {}},
        FileCase{"UndefinedWindows1252BytesBecomeQuestionMarks",
                 kZvei,
                 "zvei,description\n12345,a\x81\x8D\x8F\x90\x9Dz\n",
                 {{"12345", "a?????z"}},
                 {}},
        // A key is checked as written: a character not in Windows-1252 must not turn into
        // the wildcard '?'.
        FileCase{"NonAsciiKeyIsNoWildcard",
                 kZvei,
                 "zvei,description\n12✓45,A\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 2: Schlüssel »12?45« ist kein fünfstelliger ZVEI-Code"}}));

// A zvei.csv of exactly `size` bytes whose first and last rows name 12345 and 54321.
std::string zveiFileOfSize(std::size_t size) {
    // The last row is given without a line end, so its text reaches the end of the data and losing
    // even one byte there would change "Ende".
    return test::paddedToSize("zvei,description\n12345,Anfang\n", "54321,Ende", size);
}

// A row of `characters` characters: the key, a comma and `filler` repeated.
std::string rowOfLength(std::string_view key, std::size_t characters, std::string_view filler) {
    std::string row = std::string(key) + ",";
    // Counts characters, not bytes: each pass adds one filler, however many bytes it has. With key
    // 12345 and 1000 characters, 6 are there already and 994 follow; with the two-byte "ü" that
    // makes 6 + 1988 = 1994 bytes. The key itself must be ASCII, as its length is taken in bytes.
    for (std::size_t i = row.size(); i < characters; ++i) {
        row += filler;
    }
    return row;
}

std::string repeated(std::string_view text, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

const std::string kLongLine = "Zeile länger als 1000 Zeichen, übergangen";

// Both limits are tested at the last allowed value and one beyond. A file one byte too large loses
// its good rows too, and its message has no line number; a line one character too long loses only
// itself. Comments are exempt from the line limit, and a long line in the header's place gets the
// header message. In OneRowFillingTheFile the helper's count includes the header, and the 8 bytes
// held back are exactly "\n22222,B", so the file just fits.
INSTANTIATE_TEST_SUITE_P(
    Limits, ReadAliasFile,
    ::testing::Values(
        FileCase{"FileOfExactly10MBIsRead",
                 kZvei,
                 zveiFileOfSize(kMaxNameFileBytes),
                 {{"12345", "Anfang"}, {"54321", "Ende"}},
                 {}},
        FileCase{"LargerFileIsRefusedWhole",
                 kZvei,
                 zveiFileOfSize(kMaxNameFileBytes + 1),
                 {{"12345", kNone}, {"54321", kNone}},
                 {"zvei.csv: Datei ist größer als 10 MB und wird nicht verwendet"}},
        FileCase{"LineOf1000CharactersIsRead",
                 kZvei,
                 "zvei,description\n" + rowOfLength("12345", 1000, "x") + "\n",
                 {{"12345", std::string(kMaxDescriptionLength, 'x')}},
                 {}},
        FileCase{"LineOf1001CharactersIsRefusedTheOthersRead",
                 kZvei,
                 "zvei,description\n11111,A\n" + rowOfLength("12345", 1001, "x") + "\n22222,B\n",
                 {{"11111", "A"}, {"12345", kNone}, {"22222", "B"}},
                 {"zvei.csv Zeile 3: " + kLongLine}},
        FileCase{"LineEndIsNoCharacter",
                 kZvei,
                 "zvei,description\r\n" + rowOfLength("12345", 1000, "x") + "\r\n",
                 {{"12345", std::string(kMaxDescriptionLength, 'x')}},
                 {}},
        // 1000 characters in 1994 bytes.
        FileCase{"Utf8CountsCharactersNotBytes",
                 kZvei,
                 "zvei,description\n" + rowOfLength("12345", 1000, "ü") + "\n" +
                     rowOfLength("22222", 1001, "ü") + "\n",
                 {{"12345", repeated("\xFC", kMaxDescriptionLength)}, {"22222", kNone}},
                 {"zvei.csv Zeile 3: " + kLongLine}},
        FileCase{"Windows1252CountsBytes",
                 kZvei,
                 "zvei,description\n" + rowOfLength("12345", 1000, "\xFC") + "\n" +
                     rowOfLength("22222", 1001, "\xFC") + "\n",
                 {{"12345", repeated("\xFC", kMaxDescriptionLength)}, {"22222", kNone}},
                 {"zvei.csv Zeile 3: " + kLongLine}},
        FileCase{"OneRowFillingTheFile",
                 kZvei,
                 rowOfLength("zvei,description\n12345", kMaxNameFileBytes - 8, "x") + "\n22222,B",
                 {{"12345", kNone}, {"22222", "B"}},
                 {"zvei.csv Zeile 2: " + kLongLine}},
        FileCase{"LongCommentIsNoRow",
                 kZvei,
                 "zvei,description\n#" + std::string(5000, '-') + "\n12345,A\n",
                 {{"12345", "A"}},
                 {}},
        FileCase{"LongLineInPlaceOfTheHeader",
                 kZvei,
                 "zvei,description" + std::string(1000, ' ') + "\n12345,A\n",
                 {{"12345", kNone}},
                 {"zvei.csv Zeile 1: Kopfzeile muss »zvei,description« lauten; die Datei wird "
                  "nicht verwendet"}}));

// Users keep lists of a hundred thousand rows: every one of them counts.
TEST(ReadAliasFileLimits, EveryRowIsUsedHoweverMany) {
    constexpr std::size_t kRows = 100'000;
    std::string bytes = "ric,description\n";
    for (std::size_t i = 0; i < kRows; ++i) {
        // Counting from 1,000,000 keeps each key at seven digits, up to 1099999, so no row is
        // refused for its key.
        bytes += std::to_string(1'000'000 + i) + ",Melder " + std::to_string(i) + "\n";
    }
    const AliasFile file = readAliasFile(bytes, AliasKind::Pocsag, "poc.csv");
    EXPECT_THAT(file.problems, IsEmpty());
    EXPECT_EQ(file.table.size(), kRows);
    EXPECT_EQ(file.table.find("1000000"), "Melder 0");
    EXPECT_EQ(file.table.find("1099999"), "Melder 99999");
}

// The good row stands behind 20,000 bad ones, so reading must go on after messages are no longer
// listed. The first 100 bad rows get a message each and the other 19,900 share one closing count.
TEST(ReadAliasFileLimits, ManyBadRowsLeaveTheGoodOnesAndOneCount) {
    std::string bytes = "zvei,description\n";
    for (int i = 0; i < 20'000; ++i) {
        bytes += "x,y\n";
    }
    bytes += "12345,A\n";
    const AliasFile file = readAliasFile(bytes, AliasKind::Zvei, "z");
    EXPECT_EQ(file.table.find("12345"), "A");
    ASSERT_EQ(file.problems.size(), FileProblems::kMaxRowMessages + 1);
    EXPECT_EQ(file.problems.back(), w("z: 19900 weitere fehlerhafte Zeilen übergangen"));
}

TEST(ReadAliasFileLimits, RowMessagesBeyondAHundredAreCounted) {
    std::string bytes = "zvei,description\n";
    for (int i = 0; i < 150; ++i) {
        bytes += "x,y\n";
    }
    bytes += "12345,A\n";
    const AliasFile file = readAliasFile(bytes, AliasKind::Zvei, "zvei.csv");
    // Stops the test here if the count is wrong, since the accesses by index and to the last
    // element need a filled list.
    ASSERT_EQ(file.problems.size(), FileProblems::kMaxRowMessages + 1);
    EXPECT_EQ(file.problems[99],
              w("zvei.csv Zeile 101: Schlüssel »x« ist kein fünfstelliger ZVEI-Code"));
    EXPECT_EQ(file.problems.back(), w("zvei.csv: 50 weitere fehlerhafte Zeilen übergangen"));
    EXPECT_EQ(file.table.find("12345"), "A");
}

TEST(ReadAliasFileLimits, FileNameWithControlsCannotBreakTheMessage) {
    // The content "x" is no valid header and so forces one message, which carries the file name.
    const AliasFile file = readAliasFile("x", AliasKind::Zvei, "a\r\nb.csv");
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].find_first_of("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace lw
