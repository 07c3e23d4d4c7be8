// FMS status texts: the built-in table both ways and the user's fms_status.csv over it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "name_file_text.h"
#include "names/fms_status_file.h"
#include "names/fms_status_texts.h"

namespace lw {
namespace {

using test::w;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An expected entry of the status table; no text means that the lookup must return nullopt.
struct StatusCase {
    char direction;
    char status;
    std::optional<std::string> text;  // UTF-8
};

// Checks just the listed pairs, so a test that changes a few texts can also name neighbours that
// must have stayed as they were.
void expectTexts(const FmsStatusTexts& texts, std::initializer_list<StatusCase> cases) {
    for (const StatusCase& c : cases) {
        // The pair is added to a failure message, which would otherwise point at the same line for
        // all entries of the list.
        SCOPED_TRACE(std::string("direction ") + c.direction + " status " + c.status);
        // The table returns Windows-1252 bytes while the cases are written in UTF-8, where ü takes
        // two bytes instead of one. Comparing them unconverted would fail for each text with an
        // umlaut.
        const std::optional<std::string> expected =
            c.text ? std::optional(w(*c.text)) : std::nullopt;
        EXPECT_EQ(texts.text(c.direction, c.status), expected);
    }
}

TEST(FmsStatusTexts, BuiltInTextsForBothDirections) {
    // Direction is folded to one case but status is not: F with c and F with C are different
    // orders, and L with c has no text although l with 3 does. The entries without a text cover
    // statuses the direction lacks and letters that are no direction.
    expectTexts(FmsStatusTexts(), {
                                      {'L', '0', "Notruf/priorisierter Sprechwunsch"},
                                      {'L', '1', "Einsatzbereit über Funk"},
                                      {'L', '2', "Einsatzbereit auf Wache"},
                                      {'L', '3', "Einsatz übernommen"},
                                      {'L', '4', "Am Einsatzort"},
                                      {'L', '5', "Sprechwunsch"},
                                      {'L', '6', "Nicht einsatzbereit"},
                                      {'L', '7', "Patient aufgenommen"},
                                      {'L', '8', "Am Transportziel / bedingt verfügbar"},
                                      {'L', '9', "Arzt aufgenommen / Fremdanmeldung"},
                                      {'L', 'A', "Sonderstatus A"},
                                      {'L', 'F', "Sonderstatus F"},
                                      {'F', '0', "Statusabfrage"},
                                      {'F', '2', "Einrücken/Abbruch"},
                                      {'F', '9', "Fremdanmeldung quittiert"},
                                      {'F', 'A', "Sammelruf an alle"},
                                      {'F', 'C', "Melden für Einsatzübernahme"},
                                      {'F', 'J', "Sprechaufforderung"},
                                      {'F', 'P', "Einsatzauftrag"},
                                      // Small letters are orders of their own.
                                      {'F', 'c', "Status korrigieren"},
                                      {'F', 'h', "Zielklinik verständigt"},
                                      {'F', 'H', "Wache anfahren"},
                                      {'F', 'u', "Unzulässig"},
                                      {'F', 'U', "Unerlaubter Status"},
                                      // The direction letter may come in either case.
                                      {'l', '3', "Einsatz übernommen"},
                                      {'f', '0', "Statusabfrage"},
                                      {'L', 'c', std::nullopt},
                                      {'L', 'G', std::nullopt},
                                      {'F', 'B', std::nullopt},
                                      {'F', ' ', std::nullopt},
                                      {'X', '1', std::nullopt},
                                      {'0', '1', std::nullopt},
                                  });
}

TEST(FmsStatusTexts, EveryDigitHasATextBothWays) {
    const FmsStatusTexts texts;
    for (const char direction : {kFmsToControlRoom, kFmsToVehicle}) {
        // Counting in char works because the language guarantees that the digits 0 to 9 follow one
        // another.
        for (char status = '0'; status <= '9'; ++status) {
            SCOPED_TRACE(std::string("direction ") + direction + " status " + status);
            const std::optional<std::string> text = texts.text(direction, status);
            // Must stop the test when the text is missing, as the next line dereferences it.
            ASSERT_TRUE(text.has_value());
            EXPECT_FALSE(text->empty());
        }
    }
}

TEST(FmsStatusFile, RowsOverrideTheBuiltInTexts) {
    // Well-formed input in its looser shapes: a comment before the header, blanks and capitals in
    // the header, both kinds of line ending, a small direction letter, and quoted fields, one of
    // which holds a comma.
    const FmsStatusFile file = readFmsStatusFile(
        "# eigene Texte\n"
        " Richtung , STATUS , Text\r\n"
        "L,3,Ausgerückt\r\n"
        "f,c,\"Status korrigieren, bitte\"\n"
        "\"F\",\"x\",Übung\n"
        "L,A,Wasserentnahme\n",
        "fms_status.csv");
    EXPECT_THAT(file.problems, IsEmpty());
    // An override touches one pair only. The row for f and c leaves F with C alone, and the row
    // for L and 3 leaves F with 3 alone; L with 4 has no row and keeps its built-in text.
    expectTexts(file.texts, {
                                {'L', '3', "Ausgerückt"},
                                {'F', 'c', "Status korrigieren, bitte"},
                                {'F', 'C', "Melden für Einsatzübernahme"},
                                {'F', 'x', "Übung"},
                                {'L', 'A', "Wasserentnahme"},
                                {'L', '4', "Am Einsatzort"},
                                {'F', '3', "Melden für Einsatzübernahme"},
                            });
}

TEST(FmsStatusFile, BadRowsAreReportedAndLeftOut) {
    const FmsStatusFile file = readFmsStatusFile(
        "richtung,status,text\n"
        "X,3,Falsch\n"
        "LF,3,Falsch\n"
        "L,10,Falsch\n"
        "L,ä,Falsch\n"
        "L,,Falsch\n"
        "L,3,\n"
        "L,3,Erst\n"
        "l,3,Zweit\n"
        "L,4\n"
        "L,5,a,b\n"
        "F,6,\"offen\n"
        "L,6," +
            std::string(997, 'x') + "\n",
        "fms_status.csv");
    EXPECT_THAT(file.problems,
                ElementsAre(w("fms_status.csv Zeile 2: Richtung »X« ist weder L noch F"),
                            w("fms_status.csv Zeile 3: Richtung »LF« ist weder L noch F"),
                            w("fms_status.csv Zeile 4: Status »10« ist keine Ziffer und kein "
                              "Buchstabe"),
                            w("fms_status.csv Zeile 5: Status »ä« ist keine Ziffer und kein "
                              "Buchstabe"),
                            w("fms_status.csv Zeile 6: Status »« ist keine Ziffer und kein "
                              "Buchstabe"),
                            w("fms_status.csv Zeile 7: Text fehlt"),
                            w("fms_status.csv Zeile 9: Status L 3 steht schon in Zeile 8"),
                            w("fms_status.csv Zeile 10: 2 Felder statt 3"),
                            w("fms_status.csv Zeile 11: 4 Felder statt 3; ein Text mit Komma "
                              "gehört in Anführungszeichen"),
                            w("fms_status.csv Zeile 12: Anführungszeichen nicht geschlossen"),
                            w("fms_status.csv Zeile 13: Zeile länger als 1000 Zeichen, "
                              "übergangen")));
    // L 3 keeps the first row's text, not the duplicate's. The other pairs were named in rejected
    // rows and must still have their built-in texts, so no part of such a row gets through.
    expectTexts(file.texts, {
                                {'L', '3', "Erst"},
                                {'L', '4', "Am Einsatzort"},
                                {'L', '5', "Sprechwunsch"},
                                {'F', '6', "Sprechaufforderung"},
                                {'L', '6', "Nicht einsatzbereit"},
                            });
}

// Unlike a bad row, a bad header discards the whole file: the row below it is well formed, yet L 3
// keeps its built-in text, and the header is the single problem reported.
TEST(FmsStatusFile, WrongHeaderKeepsTheBuiltInTexts) {
    const FmsStatusFile file =
        readFmsStatusFile("direction,status,text\nL,3,Ausgerückt\n", "fms_status.csv");
    EXPECT_THAT(file.problems,
                ElementsAre(w("fms_status.csv Zeile 1: Kopfzeile muss »richtung,status,text« "
                              "lauten; die Datei wird nicht verwendet")));
    expectTexts(file.texts, {{'L', '3', "Einsatz übernommen"}});
}

}  // namespace
}  // namespace lw
