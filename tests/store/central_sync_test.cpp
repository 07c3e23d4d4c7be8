// The central PostgreSQL history against a real server: two stations write, one reads both;
// the server stopped and started again in the middle of a stream; a wrong password.
#include "store/central_sync.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "alarms/zvei_lines.h"
#include "central_station.h"
#include "postgres_fixture.h"
#include "store/aw_dat_import.h"
#include "store/central_query.h"
#include "store/history_database.h"
#include "store/history_writer.h"
#include "store_fixture.h"

namespace lw {
namespace {

using namespace std::chrono_literals;
using test::Lines;
using test::Station;

const Stamp kStamp{"14.12.2026", "10:00:00"};

bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

class CentralHistory : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::PostgresServer::binaries().isEmpty()) {
            GTEST_SKIP() << "PostgreSQL ist nicht installiert (Paket postgresql): initdb und "
                            "pg_ctl fehlen";
        }
        const std::string failed = pg.start();
        ASSERT_EQ(failed, "");
    }

    test::PostgresServer pg;
};

TEST_F(CentralHistory, TwoStationsWriteOneReadsBothEachAlarmOnce) {
    Lines lines;
    Station north(pg.server("Wache Nord"), lines);
    Station south(pg.server("Wache Süd"), lines);
    constexpr int kEach = 300;
    for (int i = 0; i < kEach; ++i) {
        north.writer->alarm(
            test::zvei("1234" + std::to_string(i % 10), kStamp, "nord-" + std::to_string(i)));
        south.writer->alarm(test::fms("6235" + std::to_string(1000 + i), '3', '1', kStamp,
                                      "sued-" + std::to_string(i)));
    }
    // The same alarm handed over again is stored, and sent, once.
    north.writer->alarm(test::zvei("12340", kStamp, "nord-0"));
    ASSERT_TRUE(within(
        20s, [&] { return north.central->sent() == kEach && south.central->sent() == kEach; }))
        << north.central->sent() << " " << south.central->sent();
    EXPECT_TRUE(within(5s, [&] { return north.pendingMarks() == 0 && south.pendingMarks() == 0; }))
        << "the marks are deleted after the server's commit";

    CentralQuery query(pg.server("Leser"));
    const Result<std::vector<HistoryAlarm>> all = query.find({});
    ASSERT_TRUE(all.ok()) << all.error();
    ASSERT_EQ(all->size(), 2U * kEach);
    std::map<std::string, std::string> stationOf;
    for (const HistoryAlarm& a : *all) {
        EXPECT_TRUE(stationOf.emplace(a.id, a.station).second) << "twice: " << a.id;
    }
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(stationOf["nord-" + std::to_string(i)], "Wache Nord");
        EXPECT_EQ(stationOf["sued-" + std::to_string(i)], "Wache Süd");
    }
    // Pages of the window, all rows at one moment: the key's id keeps them apart, each row
    // comes once, in the order of find, both ways, and backwards from a row as well.
    const Result<std::uint64_t> counted = query.count({});
    ASSERT_TRUE(counted.ok()) << counted.error();
    EXPECT_EQ(*counted, 2U * kEach);
    std::vector<std::string> oldestFirst;
    for (const HistoryAlarm& a : *all) {
        oldestFirst.push_back(a.id);
    }
    for (HistoryOrder order : {HistoryOrder::OldestFirst, HistoryOrder::NewestFirst}) {
        HistoryPageRequest request;
        request.order = order;
        request.count = 70;
        std::vector<std::string> paged;
        std::vector<HistoryAlarm> firstPage;
        for (;;) {
            const Result<std::vector<HistoryAlarm>> page = query.page({}, request);
            ASSERT_TRUE(page.ok()) << page.error();
            if (firstPage.empty()) {
                firstPage = *page;
            }
            for (const HistoryAlarm& a : *page) {
                paged.push_back(a.id);
            }
            if (page->size() < request.count) {
                break;
            }
            request.key = page->back().rowid;
            request.keyId = page->back().id;
        }
        if (order == HistoryOrder::NewestFirst) {
            std::reverse(paged.begin(), paged.end());
        }
        EXPECT_EQ(paged, oldestFirst);
        HistoryPageRequest back = request;
        back.key = firstPage.back().rowid;
        back.keyId = firstPage.back().id;
        back.before = true;
        const Result<std::vector<HistoryAlarm>> before = query.page({}, back);
        ASSERT_TRUE(before.ok()) << before.error();
        ASSERT_EQ(before->size(), firstPage.size() - 1);
        EXPECT_EQ(before->front().id, firstPage.front().id);
    }
    EXPECT_EQ(lines.lines(), std::vector<std::string>()) << "the server was there all along";
}

TEST_F(CentralHistory, FiltersLikeTheLocalStore) {
    Lines lines;
    Station station(pg.server("Wache Nord"), lines);
    const Stamp later{"15.12.2026", "08:30:00"};
    AlarmEvent mitte = test::zvei("12345", kStamp, "z1");
    mitte.name = "Wehr Mannheim";
    AlarmEvent nord = test::zvei("12399", later, "z2");
    nord.name = "ZUG HANNOVER";
    station.writer->alarm(mitte);
    station.writer->alarm(nord);
    station.writer->alarm(test::fms("6235ab12", '3', '1', kStamp, "f1"));
    // Texts as the pipeline has them, in Windows-1252.
    AlarmEvent fire = test::pocsag("1234567", '2', "", later, "p1");
    fire.text =
        "Brand Hauptstra\xDF"
        "e 5";
    AlarmEvent drill = test::pocsag("1234568", '1', "", kStamp, "p2");
    drill.text =
        "\xDC"
        "bung 50%_";
    station.writer->alarm(fire);
    station.writer->alarm(drill);
    ASSERT_TRUE(within(20s, [&] { return station.central->sent() == 5; }));

    struct Case {
        const char* name;
        HistoryFilter filter;
        std::vector<std::string> ids;
    };
    const std::int64_t dayTwo = QDateTime(QDate(2026, 12, 15), QTime(0, 0)).toMSecsSinceEpoch();
    HistoryFilter fromDayTwo;
    fromDayTwo.fromMs = dayTwo;
    HistoryFilter untilDayTwo;
    untilDayTwo.toMs = dayTwo - 1;
    HistoryFilter fms;
    fms.kind = AlarmKind::Fms;
    HistoryFilter code;
    code.codePattern = "123??";
    HistoryFilter open;
    open.codePattern = "1234*";
    HistoryFilter lower;
    lower.codePattern = "6235ab??";
    HistoryFilter withSub;
    withSub.codePattern = "1234567C";
    HistoryFilter withoutSub;
    withoutSub.codePattern = "1234567";
    HistoryFilter words;
    words.words = "brand HAUPTSTRASSE";
    HistoryFilter word;
    word.words = "hauptstraße";
    HistoryFilter literal;
    literal.words = "50%_";
    HistoryFilter wildcardText;
    wildcardText.words = "%";
    HistoryFilter wordPart;
    wordPart.words = "Haupt";
    HistoryFilter namePart;
    namePart.name = "ann";
    HistoryFilter newest;
    newest.max = 2;
    // Alarms of the same moment in the order of station and id.
    const Case cases[] = {
        {"all", {}, {"f1", "p2", "z1", "p1", "z2"}},
        {"from a day", fromDayTwo, {"p1", "z2"}},
        {"until a day", untilDayTwo, {"f1", "p2", "z1"}},
        {"kind", fms, {"f1"}},
        {"code with ?", code, {"z1", "z2"}},
        {"code with *", open, {"p2", "z1", "p1"}},
        {"fms in small letters", lower, {"f1"}},
        {"pocsag with its letter", withSub, {"p1"}},
        {"pocsag without letter", withoutSub, {"p1"}},
        {"words in any case", words, {}},
        {"word", word, {"p1"}},
        {"LIKE characters literally", literal, {"p2"}},
        {"a percent sign alone is no word", wildcardText, {}},
        {"whole words only", wordPart, {}},
        {"a part of the name", namePart, {"z1", "z2"}},
        {"newest two", newest, {"p1", "z2"}},
    };
    CentralQuery query(pg.server("Leser"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<HistoryAlarm>> found = query.find(c.filter);
        ASSERT_TRUE(found.ok()) << found.error();
        std::vector<std::string> ids;
        for (const HistoryAlarm& a : *found) {
            ids.push_back(a.id);
        }
        EXPECT_EQ(ids, c.ids) << "oldest first";
    }
    HistoryFilter bad;
    bad.codePattern = "x";
    const Result<std::vector<HistoryAlarm>> refused = query.find(bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("die Kennung", 0), 0U) << refused.error();
}

TEST_F(CentralHistory, ServerAwayAndBackLosesAndDoublesNothing) {
    Lines lines;
    Station station(pg.server("Wache Nord"), lines, 100);
    int next = 0;
    const auto stream = [&](int count) {
        for (int i = 0; i < count; ++i, ++next) {
            station.writer->alarm(test::zvei("1234" + std::to_string(next % 10), kStamp,
                                             "a-" + std::to_string(next)));
        }
    };
    stream(500);
    // Stopped in the middle of the stream: some batches may be on their way.
    std::thread writer([&] { stream(1000); });
    std::this_thread::sleep_for(50ms);
    pg.stop();
    writer.join();
    ASSERT_TRUE(within(10s, [&] { return lines.containing("nicht erreichbar") == 1; }));
    stream(500);
    std::this_thread::sleep_for(1s);
    const std::uint64_t sentWhileAway = station.central->sent();
    EXPECT_LT(sentWhileAway, 2000U);
    EXPECT_GT(station.pendingMarks(), 0U) << "the alarms wait in the local store";
    ASSERT_EQ(pg.startServer(), "");
    ASSERT_TRUE(within(20s, [&] { return station.pendingMarks() == 0; })) << station.pendingMarks();
    stream(100);
    ASSERT_TRUE(within(10s, [&] { return station.pendingMarks() == 0; }));

    CentralQuery query(pg.server("Leser"));
    const Result<std::vector<HistoryAlarm>> all = query.find({});
    ASSERT_TRUE(all.ok()) << all.error();
    std::set<std::string> ids;
    for (const HistoryAlarm& a : *all) {
        EXPECT_TRUE(ids.insert(a.id).second) << "twice: " << a.id;
    }
    EXPECT_EQ(ids.size(), 2100U);
    EXPECT_EQ(lines.containing("nicht erreichbar"), 1U);
    EXPECT_EQ(lines.containing("Alarme warten im lokalen Verlauf"), 1U);
    EXPECT_EQ(lines.containing("wieder erreichbar"), 1U);
    for (const std::string& line : lines.lines()) {
        std::cout << "  " << line << "\n";
    }
}

// Old AW.dat files brought into a station's store reach the central history too, once, while
// the station runs.
TEST_F(CentralHistory, ImportedAlarmsGoCentralOnce) {
    Lines lines;
    Station station(pg.server("Wache Nord"), lines);
    station.writer->alarm(test::zvei("12345", kStamp, "live"));
    std::string file;
    for (int i = 0; i < 30; ++i) {
        const Stamp stamp{"01.03.2024", QTime(8, 0).addSecs(i).toString("hh:mm:ss").toStdString()};
        file += zveiAlarmLines(test::message(25, {{1, "300:"}, {16, "1"}, {18, "23456"}}), stamp)
                    .first +
                "\r\n";
    }
    const QString awdat = station.folder.filePath("alt.dat");
    QFile out(awdat);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file.data(), static_cast<qint64>(file.size()));
    out.close();
    for (int round = 0; round < 2; ++round) {  // the second finds them all present
        const Result<ImportCounts> counts =
            importAwDat({awdat.toStdString()}, station.folder.path().toStdString(), true);
        ASSERT_TRUE(counts.ok()) << counts.error();
        EXPECT_EQ(counts->added, round == 0 ? 30U : 0U);
    }
    ASSERT_TRUE(within(20s, [&] { return station.central->sent() == 31; }))
        << station.central->sent();
    CentralQuery query(pg.server("Leser"));
    HistoryFilter imported;
    imported.codePattern = "23456";
    const Result<std::vector<HistoryAlarm>> found = query.find(imported);
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(found->size(), 30U);
    EXPECT_EQ(found->front().station, "Wache Nord");
    EXPECT_EQ(station.pendingMarks(), 0U);
}

TEST_F(CentralHistory, WrongPasswordIsSaidClearlyAndTheAlarmsWait) {
    Lines lines;
    Station station(pg.server("Wache Nord", "falsch-geraten"), lines, 200);
    station.writer->alarm(test::zvei("12345", kStamp, "z1"));
    ASSERT_TRUE(within(10s, [&] { return lines.containing("Anmeldung abgelehnt") == 1; }));
    std::this_thread::sleep_for(1s);
    const std::vector<std::string> said = lines.lines();
    ASSERT_EQ(said.size(), 1U) << "said once, not at every try";
    EXPECT_EQ(said[0],
              "Zentraler Verlauf postgresql://leitstelle@127.0.0.1:" +
                  std::to_string(pg.server("").port) +
                  "/verlauf nicht erreichbar: Anmeldung abgelehnt - Benutzer und Passwort prüfen "
                  "(Passwort im Schlüsselbund unter Verlauf-Passwort oder in der Zugangsdatei "
                  "verlauf-passwort); Alarme warten im lokalen Verlauf");
    EXPECT_EQ(said[0].find("falsch-geraten"), std::string::npos);
    EXPECT_EQ(station.central->sent(), 0U);
    EXPECT_EQ(station.pendingMarks(), 1U);

    CentralQuery query(pg.server("Leser", "falsch-geraten"));
    const Result<std::vector<HistoryAlarm>> refused = query.find({});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Anmeldung abgelehnt"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace lw
