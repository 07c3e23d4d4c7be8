// The history's filters against a store the writer filled: a table of filters and the ids
// they find, oldest first.
#include "store/history_query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

std::int64_t localMs(const char* text) {
    return QDateTime::fromString(text, "dd.MM.yyyy hh:mm:ss").toMSecsSinceEpoch();
}

class HistoryQueryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        HistoryWriter::Options options;
        options.folder = s_dir->path().toStdString();
        HistoryWriter writer(options);
        const Stamp day1{"01.03.2024", "10:00:00"};
        const Stamp day2{"02.03.2024", "11:30:00"};
        const Stamp day3{"03.03.2024", "23:59:59"};
        AlarmEvent named = test::pocsag("1234567", '1', "", day2, "p1");
        named.text =
            "Brand bei M\xDCLLER, Hauptstra\xDF"
            "e 3";
        named.name = "Wache Nord";
        writer.alarm(test::zvei("12345", day1, "z1"));
        writer.alarm(test::zvei("12399", day1, "z2"));
        writer.alarm(test::fms("6235abcd", '3', '0', day1, "f1"));
        writer.alarm(test::fms("12340000", '2', '1', day2, "f2"));
        writer.alarm(named);
        writer.alarm(test::pocsag("1234567", '3', "", day2, "p2"));
        writer.alarm(test::pocsag("7654321", '0', "", day3, "p3"));
        writer.alarm(test::zvei("54321", day3, "z3"));
    }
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

HistoryFilter codeFilter(const char* pattern, std::optional<AlarmKind> kind = std::nullopt) {
    HistoryFilter f;
    f.codePattern = pattern;
    f.kind = kind;
    return f;
}

TEST_F(HistoryQueryTest, FiltersFindTheirAlarmsOldestFirst) {
    HistoryFilter all;
    HistoryFilter range;
    range.fromMs = localMs("02.03.2024 00:00:00");
    range.toMs = localMs("03.03.2024 23:59:59");
    HistoryFilter bounds;  // both ends inclusive, to the second
    bounds.fromMs = localMs("01.03.2024 10:00:00");
    bounds.toMs = localMs("02.03.2024 11:30:00") + 999;
    HistoryFilter fms;
    fms.kind = AlarmKind::Fms;
    HistoryFilter word;
    word.words = "müller";
    HistoryFilter twoWords;
    twoWords.words = "HAUPTSTRASSE brand";
    HistoryFilter street;
    street.words = "hauptstraße";
    HistoryFilter byName;
    byName.words = "nord";
    HistoryFilter quoted;  // FTS syntax from the user is only words
    quoted.words = "\"Brand\" OR NEAR(";
    HistoryFilter newest;
    newest.max = 3;
    HistoryFilter newestZvei;
    newestZvei.kind = AlarmKind::Zvei;
    newestZvei.max = 2;
    HistoryFilter combined = codeFilter("1234567");
    combined.words = "brand";
    const FilterCase cases[] = {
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
    };
    HistoryQuery query(s_dir->path().toStdString());
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<HistoryAlarm>> rows = query.find(c.filter);
        ASSERT_TRUE(rows) << rows.error();
        std::vector<std::string> ids;
        for (const HistoryAlarm& row : *rows) {
            ids.push_back(row.id);
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(HistoryQueryTest, PatternOfNoKindIsAnError) {
    HistoryQuery query(s_dir->path().toStdString());
    for (const char* pattern : {"12", "12x45", "123456789", "1234*5"}) {
        const Result<std::vector<HistoryAlarm>> rows = query.find(codeFilter(pattern));
        ASSERT_FALSE(rows) << pattern;
        EXPECT_THAT(rows.error(), ::testing::HasSubstr("Kennung")) << pattern;
    }
    EXPECT_FALSE(query.find(codeFilter("6235abcd", AlarmKind::Zvei)));
}

TEST(HistoryQueryOpen, MissingStoreIsAnError) {
    QTemporaryDir dir;
    HistoryQuery query(dir.path().toStdString());
    const Result<std::vector<HistoryAlarm>> rows = query.find({});
    ASSERT_FALSE(rows);
    EXPECT_THAT(rows.error(), ::testing::HasSubstr("verlauf.db kann nicht gelesen werden"));
    EXPECT_FALSE(QFile::exists(dir.filePath("verlauf.db")));
}

}  // namespace
}  // namespace lw
