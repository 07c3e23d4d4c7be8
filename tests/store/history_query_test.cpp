// The history's filters against a store the writer filled: a table of filters and the ids
// they find, oldest first.
#include "store/history_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>

#include "store/history_database.h"
#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

// Reads the text as local time, the same way for each bound, so the filters fit the stamps in
// whatever time zone the test runs.
std::int64_t localMs(const char* text) {
    return QDateTime::fromString(text, "dd.MM.yyyy hh:mm:ss").toMSecsSinceEpoch();
}

class HistoryQueryTest : public ::testing::Test {
  protected:
    // Filled once for the whole suite, since its tests just read. A test that wrote to this store
    // would change what the others find; the tests that need a store of their own use other suites
    // and folders.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        HistoryWriter::Options options;
        options.folder = s_dir->path().toStdString();
        HistoryWriter writer(options);
        // Several alarms share each of these stamps, so the time alone does not settle their
        // order. The expected ids count on equal times coming back in the order of storing.
        const Stamp day1{"01.03.2024", "10:00:00"};
        const Stamp day2{"02.03.2024", "11:30:00"};
        const Stamp day3{"03.03.2024", "23:59:59"};
        AlarmEvent named = test::pocsag("1234567", '1', "", day2, "p1");
        // Latin-1 again, with the literal split after the sharp s because the e that follows is a
        // hex digit and would be drawn into the escape.
        named.text =
            "Brand bei M\xDCLLER, Hauptstra\xDF"
            "e 3";
        named.name = "Wache Nord";
        writer.alarm(test::zvei("12345", day1, "z1"));
        writer.alarm(test::zvei("12399", day1, "z2"));
        writer.alarm(test::fms("6235abcd", '3', '0', day1, "f1"));
        writer.alarm(test::fms("12340000", '2', '1', day2, "f2"));
        writer.alarm(named);
        // Same address and time as p1 but another function, D instead of B, so patterns with and
        // without the letter can be told apart.
        writer.alarm(test::pocsag("1234567", '3', "", day2, "p2"));
        AlarmEvent south = test::pocsag("7654321", '0', "", day3, "p3");
        // The umlaut tests that case is ignored beyond ASCII, and the percent sign that a
        // character with a meaning in SQL LIKE is searched as it stands.
        south.name =
            "Bereitschaft S\xFC"
            "d 50%";
        writer.alarm(south);
        writer.alarm(test::zvei("54321", day3, "z3"));
    }
    // Deleting the object also removes the folder from the disk, so this must not happen before
    // the last test of the suite.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QTemporaryDir* s_dir;
};

QTemporaryDir* HistoryQueryTest::s_dir = nullptr;

struct FilterCase {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> ids;
};

// Without a kind the pattern is tried on all kinds, which is how one short pattern can find ZVEI,
// FMS and POCSAG alarms together.
HistoryFilter codeFilter(const char* pattern, std::optional<AlarmKind> kind = std::nullopt) {
    HistoryFilter f;
    f.codePattern = pattern;
    f.kind = kind;
    return f;
}

HistoryFilter nameFilter(const char* part) {
    HistoryFilter f;
    f.name = part;
    return f;
}

// Rows are compared by id, which keeps a failure message short and shows both a wrong selection
// and a wrong order.
std::vector<std::string> idsOf(const std::vector<HistoryAlarm>& rows) {
    std::vector<std::string> ids;
    for (const HistoryAlarm& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

// Every filter with the ids it finds, oldest first.
std::vector<FilterCase> filterCases() {
    HistoryFilter all;
    HistoryFilter range;
    range.fromMs = localMs("02.03.2024 00:00:00");
    range.toMs = localMs("03.03.2024 23:59:59");
    HistoryFilter bounds;  // both ends inclusive, to the second
    // The lower bound is exactly the stamp of the first alarms, which must still be found.
    bounds.fromMs = localMs("01.03.2024 10:00:00");
    // The filter counts in milliseconds and the upper end is inclusive, so 999 more take in the
    // whole last second.
    bounds.toMs = localMs("02.03.2024 11:30:00") + 999;
    HistoryFilter fms;
    fms.kind = AlarmKind::Fms;
    HistoryFilter word;
    word.words = "müller";
    // Finds nothing, although p1 has "Brand" in its text: all words must match, and "strasse" with
    // ss does not match the sharp s.
    HistoryFilter twoWords;
    twoWords.words = "HAUPTSTRASSE brand";
    HistoryFilter street;
    street.words = "hauptstraße";
    // The word occurs in p1's name and not in its text, so the word search has to cover both.
    HistoryFilter byName;
    byName.words = "nord";
    HistoryFilter quoted;  // FTS syntax from the user is only words
    quoted.words = "\"Brand\" OR NEAR(";
    // The limit picks from the newest end, but the result is still sorted oldest first: p2, p3, z3
    // and not z3, p3, p2.
    HistoryFilter newest;
    newest.max = 3;
    HistoryFilter newestZvei;
    newestZvei.kind = AlarmKind::Zvei;
    newestZvei.max = 2;
    // The one alarm with this name is a POCSAG alarm, so the two conditions exclude each other and
    // must be joined by "and".
    HistoryFilter nameNotKind = nameFilter("wache");
    nameNotKind.kind = AlarmKind::Zvei;
    HistoryFilter combined = codeFilter("1234567");
    combined.words = "brand";
    HistoryFilter nameAndWord = nameFilter("nord");
    nameAndWord.words = "brand";
    HistoryFilter nameNotWord = nameFilter("nord");
    nameNotWord.words = "keller";
    return {
        {"All", all, {"z1", "z2", "f1", "f2", "p1", "p2", "p3", "z3"}},
        {"Range", range, {"f2", "p1", "p2", "p3", "z3"}},
        {"Bounds", bounds, {"z1", "z2", "f1", "f2", "p1", "p2"}},
        {"Kind", fms, {"f1", "f2"}},
        {"ZveiCode", codeFilter("12345"), {"z1"}},
        {"OneCharacterWildcard", codeFilter("123??"), {"z1", "z2"}},
        {"FinalStar", codeFilter("123*", AlarmKind::Zvei), {"z1", "z2"}},
        {"StarOverKinds", codeFilter("123*"), {"z1", "z2", "f2", "p1", "p2"}},
        {"FmsLowerCase", codeFilter("6235abcd"), {"f1"}},
        {"FmsUpperCase", codeFilter("6235ABC?"), {"f1"}},
        {"PocsagAnySubAddress", codeFilter("1234567"), {"p1", "p2"}},
        {"PocsagSubAddress", codeFilter("1234567D"), {"p2"}},
        {"PocsagSubAddressLowerCase", codeFilter("1234567b"), {"p1"}},
        {"PocsagSubAddressWildcard", codeFilter("765432??"), {"p3"}},
        {"Word", word, {"p1"}},
        {"EveryWord", twoWords, {}},
        {"Eszett", street, {"p1"}},
        {"Name", byName, {"p1"}},
        {"QuotedSyntax", quoted, {}},
        {"NewestThree", newest, {"p2", "p3", "z3"}},
        {"NewestOfKind", newestZvei, {"z2", "z3"}},
        {"CodeAndWord", combined, {"p1"}},
        {"NamePart", nameFilter("ache no"), {"p1"}},
        {"NameAnyCase", nameFilter("WACHE"), {"p1"}},
        {"NameUmlautSmall", nameFilter("süd"), {"p3"}},
        {"NameUmlautCapital", nameFilter("SÜD"), {"p3"}},
        {"NameLikeCharactersAreLiteral", nameFilter("d 50%"), {"p3"}},
        {"NameLikeWildcardIsNoWildcard", nameFilter("S_d"), {}},
        {"NameAndKind", nameNotKind, {}},
        {"NameNoAlarmHas", nameFilter("ost"), {}},
        {"NameAndWord", nameAndWord, {"p1"}},
        {"NameButNotTheWord", nameNotWord, {}},
    };
}

TEST_F(HistoryQueryTest, FiltersFindTheirAlarmsOldestFirst) {
    HistoryQuery query(s_dir->path().toStdString());
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<HistoryAlarm>> rows = query.find(c.filter);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(idsOf(*rows), c.ids);
        const Result<std::uint64_t> count = query.count(c.filter);
        ASSERT_TRUE(count) << count.error();
        // The count is compared for filters without a limit, where it has to equal the number of
        // ids listed.
        if (!c.filter.max) {
            EXPECT_EQ(*count, c.ids.size());
        }
    }
}

// Pages of every filter, both orders, walked forwards from the start and backwards from the
// end: joined, they are the filter's matches, none missing, none twice.
TEST_F(HistoryQueryTest, PagesJoinWithoutGapOrOverlap) {
    HistoryQuery query(s_dir->path().toStdString());
    for (const FilterCase& c : filterCases()) {
        if (c.filter.max) {
            continue;  // pages ignore it
        }
        for (HistoryOrder order : {HistoryOrder::NewestFirst, HistoryOrder::OldestFirst}) {
            std::vector<std::string> want = c.ids;
            if (order == HistoryOrder::NewestFirst) {
                std::reverse(want.begin(), want.end());
            }
            // Size 1 makes each row a page border, 3 leaves a partly filled last page for eight
            // rows, and 100 takes all in one.
            for (std::size_t size : {1u, 3u, 100u}) {
                SCOPED_TRACE(
                    std::string(c.name) +
                    (order == HistoryOrder::NewestFirst ? " newest first, " : " oldest first, ") +
                    std::to_string(size));
                HistoryPageRequest request;
                request.order = order;
                request.count = size;
                std::vector<HistoryAlarm> forwards;
                // Eight rows in pages of one need nine calls, the last of them empty. The limit of
                // 20 leaves room for that and ends the loop if the key should ever fail to move
                // on.
                for (int guard = 0; guard < 20; ++guard) {
                    const Result<std::vector<HistoryAlarm>> page = query.page(c.filter, request);
                    ASSERT_TRUE(page) << page.error();
                    ASSERT_LE(page->size(), size);
                    forwards.insert(forwards.end(), page->begin(), page->end());
                    // A page that is not full is the last. When the matches divide evenly, this
                    // shows in one further, empty page.
                    if (page->size() < size) {
                        break;
                    }
                    // The key is the last row already seen; the next page starts behind it, so it
                    // must not come again.
                    request.key = page->back().rowid;
                }
                EXPECT_EQ(idsOf(forwards), want);
                // Without rows there is no last one to start from, and back() on an empty vector
                // is undefined.
                if (forwards.empty()) {
                    continue;
                }
                // Backwards from the last row: everything before it, then it.
                request.key = forwards.back().rowid;
                // Now the page lies in front of the key. Its rows still come in the requested
                // order, not reversed, so each page is put in front as a whole and the next key is
                // its first row.
                request.before = true;
                std::vector<HistoryAlarm> backwards{forwards.back()};
                for (int guard = 0; guard < 20; ++guard) {
                    const Result<std::vector<HistoryAlarm>> page = query.page(c.filter, request);
                    ASSERT_TRUE(page) << page.error();
                    backwards.insert(backwards.begin(), page->begin(), page->end());
                    if (page->size() < size) {
                        break;
                    }
                    request.key = page->front().rowid;
                }
                EXPECT_EQ(idsOf(backwards), want);
            }
        }
    }
}

TEST_F(HistoryQueryTest, PatternOfNoKindIsAnError) {
    HistoryQuery query(s_dir->path().toStdString());
    // Four ways to fit no kind: too short, a letter in a place where none fits, nine characters,
    // and a star that is not at the end.
    for (const char* pattern : {"12", "12x45", "123456789", "1234*5"}) {
        const Result<std::vector<HistoryAlarm>> rows = query.find(codeFilter(pattern));
        ASSERT_FALSE(rows) << pattern;
        EXPECT_THAT(rows.error(), ::testing::HasSubstr("Kennung")) << pattern;
    }
    // A valid FMS code, but the filter asks for ZVEI, so the pattern is checked against the chosen
    // kind and not against any that would fit.
    EXPECT_FALSE(query.find(codeFilter("6235abcd", AlarmKind::Zvei)));
}

// A store from before the table of names: a part of a name is still found, row by row, and
// opening the store for writing fills the table with the names stored before.
TEST(HistoryQueryNames, AStoreFromBeforeItsNamesGetsThem) {
    QTemporaryDir dir;
    HistoryWriter::Options options;
    options.folder = dir.path().toStdString();
    {
        HistoryWriter writer(options);
        AlarmEvent named = test::zvei("12345", {"01.03.2024", "10:00:00"}, "z1");
        named.name = "Feuerwache Nord";
        writer.alarm(named);
        writer.flush();
    }
    // Reads the table of names directly, not through the query, since a search works without the
    // table too and could not show whether it was filled. If the table is missing, the result is
    // an empty list. The inner block lets go of the database before the connection is closed.
    const auto storedNames = [&dir] {
        std::vector<std::string> names;
        {
            auto db = openHistory(dir.filePath(kHistoryFileName), "lw_test_names", true);
            EXPECT_TRUE(db);
            QSqlQuery q(*db);
            if (q.exec("SELECT name FROM alarm_name")) {
                while (q.next()) {
                    names.push_back(q.value(0).toString().toStdString());
                }
            }
        }
        closeHistory("lw_test_names");
        return names;
    };
    {
        auto db = openHistory(dir.filePath(kHistoryFileName), "lw_test_older", true);
        ASSERT_TRUE(db);
        // Together with the lower user_version below this turns the store into one from before the
        // table. Both are needed: with the current version the writer would have no sign that
        // something is to be added.
        ASSERT_TRUE(execSql(*db, "DROP TABLE alarm_name"));
        ASSERT_TRUE(execSql(*db, "PRAGMA user_version=2"));
    }
    closeHistory("lw_test_older");
    HistoryFilter part;
    // Starts in the middle of "Feuerwache" and runs over the space, so it is found as a part of
    // the whole name, not as a word.
    part.name = "wache n";
    {
        // In its own block, so that this reader is gone before the writer opens the store and
        // changes its tables.
        HistoryQuery before(dir.path().toStdString());
        const Result<std::vector<HistoryAlarm>> rows = before.find(part);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(idsOf(*rows), std::vector<std::string>{"z1"});
    }
    { HistoryWriter writer(options); }
    // The writer above was opened and ended without storing anything, so the name can have come
    // from nowhere but the alarm stored earlier.
    EXPECT_EQ(storedNames(), std::vector<std::string>{"Feuerwache Nord"});
    HistoryQuery after(dir.path().toStdString());
    const Result<std::vector<HistoryAlarm>> rows = after.find(part);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(idsOf(*rows), std::vector<std::string>{"z1"});
}

TEST(HistoryQueryOpen, MissingStoreIsAnError) {
    QTemporaryDir dir;
    HistoryQuery query(dir.path().toStdString());
    const Result<std::vector<HistoryAlarm>> rows = query.find({});
    ASSERT_FALSE(rows);
    EXPECT_THAT(rows.error(), ::testing::HasSubstr("verlauf.db kann nicht gelesen werden"));
    // SQLite creates a missing file when it opens one for writing. A query that did so would leave
    // an empty store behind and turn the next error into a different one.
    EXPECT_FALSE(QFile::exists(dir.filePath("verlauf.db")));
}

// A pattern that matches tens of thousands is walked by time, one that matches a few through
// the code's index: pages and the count come out the same either way.
TEST(HistoryQueryPages, CommonAndRarePatternsPageAlike) {
    QTemporaryDir dir;
    constexpr int kAlarms = 31000;
    {
        HistoryWriter::Options options;
        options.folder = dir.path().toStdString();
        HistoryWriter writer(options);
        // 20000 alarms fall on the first day and the rest on the second, one per second, so time
        // and number rise together and the expected order can be worked out from the number.
        for (int i = 0; i < kAlarms; ++i) {
            const Stamp stamp{"0" + std::to_string(1 + i / 20000) + ".03.2024",
                              QTime(0, 0).addSecs(i % 20000).toString("hh:mm:ss").toStdString()};
            const std::string code = i % 100 == 0 ? "99999"
                                     : i % 3      ? "123" + std::to_string(10 + i % 90)
                                                  : "54321";
            writer.alarm(test::zvei(code, stamp, "a" + std::to_string(i)));
        }
        writer.flush();  // the end does not wait long for a slow disk
    }
    // Works out the ids from the numbers alone, walking from the wanted end until enough are
    // found. If the matches run out first, the list is shorter than asked for.
    const auto expected = [](bool (*matches)(int), bool newest, std::size_t count) {
        std::vector<std::string> ids;
        for (int n = 0; n < kAlarms && ids.size() < count; ++n) {
            const int i = newest ? kAlarms - 1 - n : n;
            if (matches(i)) {
                ids.push_back("a" + std::to_string(i));
            }
        }
        return ids;
    };
    // These repeat the conditions used when storing and have to change with them. They are
    // function pointers because two lambdas have different types and could not stand in the same
    // list of pairs.
    bool (*common)(int) = [](int i) { return i % 100 != 0 && i % 3 != 0; };
    bool (*rare)(int) = [](int i) { return i % 100 == 0; };
    HistoryQuery query(dir.path().toStdString());
    for (const auto& [pattern, matches] : {std::pair{"123??", common}, std::pair{"9999?", rare}}) {
        SCOPED_TRACE(pattern);
        const HistoryFilter filter = codeFilter(pattern);
        for (bool newest : {true, false}) {
            HistoryPageRequest request;
            request.order = newest ? HistoryOrder::NewestFirst : HistoryOrder::OldestFirst;
            // Three pages of 150 make the 450 expected below. The rare pattern has 310 matches, so
            // its pages hold 150, 150 and 10: the last is short but not empty, and the call to
            // back() on each page stays valid. A larger page size or more pages would break that.
            request.count = 150;
            std::vector<std::string> ids;
            for (int page = 0; page < 3; ++page) {
                const Result<std::vector<HistoryAlarm>> rows = query.page(filter, request);
                ASSERT_TRUE(rows) << rows.error();
                const std::vector<std::string> more = idsOf(*rows);
                ids.insert(ids.end(), more.begin(), more.end());
                request.key = rows->back().rowid;
            }
            EXPECT_EQ(ids, expected(matches, newest, 450));
        }
        // Counted over all alarms and not just the pages read, since the count has to cover the
        // whole store.
        std::uint64_t want = 0;
        for (int i = 0; i < kAlarms; ++i) {
            want += matches(i) ? 1 : 0;
        }
        const Result<std::uint64_t> count = query.count(filter);
        ASSERT_TRUE(count) << count.error();
        EXPECT_EQ(*count, want);
    }
}

}  // namespace
}  // namespace lw
